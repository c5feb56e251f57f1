// The option tree of the client project. Every node name is a key of the
// project file; the creation order is the order of siblings.
#include "edition/PrjVelderMigrix.h"

namespace {

// An include group gets subdirectory and include/exclude members but no path creation or clean-up,
// since its folder is only read.
constexpr int kIncludeMembers = KIVIO_SUBDIRS | KIVIO_INCLUDE | KIVIO_EXCLUDE;
// Adds path creation and clean-up to the include members, for folders the program itself writes.
constexpr int kMapMembers = kIncludeMembers | KIVIO_CREATE_PATH | KIVIO_CLEANUP_PATH;

} // namespace

void CPrjVelderMigrix::BuildOptionTree()
{
    // The base class builds its part first; the client groups are then hung below the root. This
    // method must run before SetDefaults, which finds the client's own options through the paths
    // stored here.
    CKivProject::BuildOptionTree();
    CKivOptionPath root;
    root.SetRoot();
    // Writing through p fills m_aPaths. SetDefaults and the rows of the job chain address options
    // by the same PRJPATH index, so a new option needs its index, its assignment here and, where
    // wanted, a default.
    CKivOptionPath* p = m_aPaths;

    AddProductionEnvironment(root);

    const CKivOptionPath configuration = AddGroup(root, "Configuration", false);
    AddGrammarsOption(configuration);
    AddQueriesOption(configuration);
    // Both folders get relative defaults, such as "0.3 - Builtins\", and are created with
    // m_productionOption.
    p[PRJPATH_BUILTIN_DIRECTORY] = AddDirectoryOption(configuration, "Builtin Directory", m_productionOption);
    p[PRJPATH_CONFIGURATION_TABLES] = AddDirectoryOption(configuration, "Configuration Tables", m_productionOption);

    auto addInclude = [this](const CKivOptionPath& parent, const char* name) {
        return AddInputDirectory(parent, name, kIncludeMembers, -1, -1, false);
    };
    // A JCL include group carries a node "Label" built like an include
    // group; the defaults turn the node into the label text.
    auto addLabelled = [&](const CKivOptionPath& parent, const char* name) {
        // The group's own path is returned, not that of its "Label" child. SetLabelNode appends
        // "Label" to this path and gives up silently when no such node exists, so renaming the
        // child here would lose the text "procedures", "copybooks" or "members" without an error.
        const CKivOptionPath group = addInclude(parent, name);
        addInclude(group, "Label");
        return group;
    };

    const CKivOptionPath input = AddGroup(root, "Input", false);
    const CKivOptionPath inCobol = AddGroup(input, "COBOL", false);
    p[PRJPATH_COBOL_SOURCES] = AddSourceDirectory(inCobol, "COBOL Sources", true);
    p[PRJPATH_COBOL_COPYBOOKS] = addInclude(inCobol, "COBOL Copybooks");
    p[PRJPATH_COBOL_DB2_COPYBOOKS] = addInclude(inCobol, "COBOL DB2 Copybooks");
    p[PRJPATH_COBOL_BMS_COPYBOOKS] = addInclude(inCobol, "COBOL BMS Copybooks");
    const CKivOptionPath inEasytrieve = AddGroup(input, "Easytrieve", false);
    p[PRJPATH_EASYTRIEVE_SOURCES] = AddSourceDirectory(inEasytrieve, "Easytrieve Sources", true);
    p[PRJPATH_EASYTRIEVE_COPYBOOKS] = addInclude(inEasytrieve, "Easytrieve Copybooks");
    const CKivOptionPath inJcl = AddGroup(input, "JCL", false);
    p[PRJPATH_JCL_JOBS] = AddSourceDirectory(inJcl, "Jobs", true);
    // Reordering these three calls moves the nodes but does not change the order in which JCL
    // includes are searched; that comes from JCL_INCLUDES in the job chain.
    p[PRJPATH_JCL_PROCEDURES] = addLabelled(inJcl, "Procedures");
    p[PRJPATH_JCL_INCLUDES] = addLabelled(inJcl, "Includes");
    p[PRJPATH_JCL_PARAMETERS] = addLabelled(inJcl, "Parameters");
    const CKivOptionPath inMasm = AddGroup(input, "MASM", false);
    p[PRJPATH_MASM_SOURCES] = AddSourceDirectory(inMasm, "Sources", true);
    p[PRJPATH_MASM_INCLUDES] = addInclude(inMasm, "Includes");
    const CKivOptionPath inSql = AddGroup(input, "SQL", false);
    // SQL has no include, expanded or index map group: its model job parses this source folder
    // directly, without a preprocess step.
    p[PRJPATH_SQL] = AddSourceDirectory(inSql, "SQL", true);
    const CKivOptionPath inBms = AddGroup(input, "BMS", false);
    p[PRJPATH_BMS] = AddSourceDirectory(inBms, "BMS", true);

    auto addMap = [this](const CKivOptionPath& parent, const char* name) {
        // Serves more than index maps: the dump conversion and Java source folders are built by it
        // too, and SetDefaults fills all of them through SetOutputGroup.
        return AddIoDirectory(parent, name, kMapMembers, -1, -1);
    };
    const CKivOptionPath io = AddGroup(root, "Input/Output", false);
    const CKivOptionPath ioCobol = AddGroup(io, "COBOL", false);
    // Expanded sources and index maps sit under "Input/Output" because the preprocess job writes
    // them and the model job of the same source kind reads them back.
    p[PRJPATH_COBOL_EXPANDED] = AddExpandedDirectory(ioCobol, "COBOL Expanded");
    p[PRJPATH_COBOL_INDEX_MAPS] = addMap(ioCobol, "COBOL Index Maps");
    const CKivOptionPath ioEasytrieve = AddGroup(io, "Easytrieve", false);
    p[PRJPATH_EASYTRIEVE_EXPANDED] = AddExpandedDirectory(ioEasytrieve, "Easytrieve Expanded");
    p[PRJPATH_EASYTRIEVE_INDEX_MAPS] = addMap(ioEasytrieve, "Easytrieve Index Maps");
    const CKivOptionPath ioJcl = AddGroup(io, "JCL", false);
    // The one expanded group whose language, parser file and quick-load the
    // user may edit.
    p[PRJPATH_JCL_EXPANDED] =
        AddIoDirectory(ioJcl, "JCL Expanded", EXPANDED_MEMBERS, SOURCE_READ_ONLY, SOURCE_READ_ONLY);
    p[PRJPATH_JCL_INDEX_MAPS] = addMap(ioJcl, "JCL Index Maps");
    const CKivOptionPath ioMasm = AddGroup(io, "MASM", false);
    p[PRJPATH_MASM_EXPANDED] = AddExpandedDirectory(ioMasm, "MASM Expanded");
    p[PRJPATH_MASM_INDEX_MAPS] = addMap(ioMasm, "MASM Index Maps");
    const CKivOptionPath ioBms = AddGroup(io, "BMS", false);
    p[PRJPATH_BMS_EXPANDED] = AddExpandedDirectory(ioBms, "BMS Expanded");
    p[PRJPATH_BMS_INDEX_MAPS] = addMap(ioBms, "BMS Index Maps");
    const CKivOptionPath ioGeneral = AddGroup(io, "General", false);
    // The dump, upload and logging groups get no entry in m_aPaths. Their defaults go through
    // SetLoaderPaths and SetDirectories instead of a PRJPATH index.
    AddDumpGroup(ioGeneral);
    p[PRJPATH_DUMP_CONVERSION] = addMap(ioGeneral, "Dump Conversion");
    AddUploadGroup(ioGeneral);

    const CKivOptionPath output = AddGroup(root, "Output", false);
    const CKivOptionPath outJava = AddGroup(output, "Java", false);
    p[PRJPATH_JAVA_SOURCES] = addMap(outJava, "Sources");
    const CKivOptionPath outGeneral = AddGroup(output, "General", false);
    AddLoggingGroup(outGeneral);

    const CKivOptionPath jobs = AddGroup(root, "Jobs", false);
    const CKivOptionPath preprocessing = AddGroup(jobs, "Preprocessing", false);
    // SetDefaults switches on a whole range of indexes, from PRJPATH_PREPROCESS_COBOL to
    // PRJPATH_CONVERT_JCL. That range follows the numbering of the PRJPATH constants, not the
    // order of the calls here, so a constant inserted between the two would be switched on as
    // well.
    p[PRJPATH_PREPROCESS_COBOL] = AddSwitch(preprocessing, "Preprocess COBOL", false);
    p[PRJPATH_PREPROCESS_EASYTRIEVE] = AddSwitch(preprocessing, "Preprocess Easytrieve", false);
    p[PRJPATH_PREPROCESS_JCL] = AddSwitch(preprocessing, "Preprocess JCL", false);
    // "Masm" and "Bms" are in mixed case here but in capitals under "Parsing And Modelling". The
    // names are keys of the project file, so making them alike would change the keys.
    p[PRJPATH_PREPROCESS_MASM] = AddSwitch(preprocessing, "Preprocess Masm", false);
    p[PRJPATH_PREPROCESS_BMS] = AddSwitch(preprocessing, "Preprocess Bms", false);
    const CKivOptionPath modelling = AddGroup(jobs, "Parsing And Modelling", false);
    p[PRJPATH_MODEL_COBOL] = AddSwitch(modelling, "Model COBOL", false);
    p[PRJPATH_MODEL_EASYTRIEVE] = AddSwitch(modelling, "Model Easytrieve", false);
    p[PRJPATH_MODEL_JCL] = AddSwitch(modelling, "Model JCL", false);
    p[PRJPATH_MODEL_MASM] = AddSwitch(modelling, "Model MASM", false);
    p[PRJPATH_MODEL_SQL] = AddSwitch(modelling, "Model SQL", false);
    p[PRJPATH_MODEL_BMS] = AddSwitch(modelling, "Model BMS", false);
    p[PRJPATH_LINK_MODELS] = AddSwitch(modelling, "Link Models", false);
    const CKivOptionPath conversion = AddGroup(jobs, "Conversion", false);
    p[PRJPATH_CONVERT_COBOL] = AddSwitch(conversion, "Convert COBOL", false);
    p[PRJPATH_CONVERT_JCL] = AddSwitch(conversion, "Convert JCL", false);
    p[PRJPATH_CONVERT_BMS] = AddSwitch(conversion, "Convert BMS", false);
    p[PRJPATH_PRODUCE_JAVA] = AddSwitch(conversion, "Produce Java", false);
    p[PRJPATH_PATCH_JAVA] = AddSwitch(conversion, "Patch Java", false);
    // The database switches are likewise kept out of m_aPaths; SetDatabaseJobSwitches sets them.
    AddDatabaseJobSwitches(AddGroup(jobs, "Uploading", false));

    // A group "Options" below the root group of the same name.
    const CKivOptionPath options = AddGroup(root, "Options", false);
    // Shares its name with the "Conversion" group under "Jobs"; only the parent path tells the two
    // apart.
    const CKivOptionPath optConversion = AddGroup(options, "Conversion", false);
    p[PRJPATH_VERBOSE_MODELLING] = AddSwitch(optConversion, "Verbose modelling", false);
    p[PRJPATH_VERBOSE_LINKING] = AddSwitch(optConversion, "Verbose linking", false);
    p[PRJPATH_VERBOSE_CONVERSION] = AddSwitch(optConversion, "Verbose conversion", false);
    p[PRJPATH_DEBUGGING_OPTIONS] = AddStringOption(optConversion, "Debugging options");
    // Holds a command line as text. The double quotes around the default script path are part of
    // the stored value.
    p[PRJPATH_PATCH_COMMAND] = AddStringOption(optConversion, "Converter output patch Command");
    AddDatabaseOptions(AddGroup(options, "Database", false), false, false, false, false, false, false);
}
