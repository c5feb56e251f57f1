// The defaults of the client project: the numbered folder layout under one
// production environment, the grammar and language of every source kind,
// the job switches and the database settings.
#include "edition/PrjVelderMigrix.h"

#include "model/hyper/TorvaLanguage.h"

#include <cstdlib>

namespace {

// Turns the group's node "Label" into a String option holding the text; its
// members stay below it.
void SetLabelNode(CKivOptionTree& tree, const CKivOptionPath& group, const CStdString& text)
{
    const int node = tree.FindNode(group + CKivOptionPath("Label"));
    CKivOption option;
    if (node < 0 || !tree.GetItem(node, option))
        return;
    option.SetString("Label", text);
    tree.SetItem(option, node);
}

} // namespace

CStdString CPrjVelderMigrix::GetDefaultProductionEnvironment()
{
    const char* home = std::getenv("HOME");
    if (home == nullptr || home[0] != '/')
        return CStdString("Projects\\");
    CStdString folder(home);
    folder.TrimRight("/");
    return folder + "/VelderMigrix/Projects/";
}

void CPrjVelderMigrix::SetDefaults()
{
    const CKivOptionPath* p = m_aPaths;
    ClearLanguageErrors();

    SetDirectories(GetDefaultProductionEnvironment(), "0.1 - Grammars\\", "9 - Logging\\");
    SetLoaderPaths("0.2 - Queries\\Torva.sql", "3 - Dump\\", "5 - Upload\\");
    SetDatabaseJobSwitches(true, true, true);
    SetDatabaseSettings(DEFAULT_SERVER_NAME, "WRZ_20191017_MF", true, false, true, false, false, "", "", false, "");
    SetProjectInfo(20191017, "Velder", 3);
    SetStringOption(p[PRJPATH_BUILTIN_DIRECTORY], "0.3 - Builtins\\");
    SetStringOption(p[PRJPATH_CONFIGURATION_TABLES], "0.5 - Configuration Tables\\");

    // Inputs in tree order, each source group followed by its includes.
    // Easytrieve (21) and MASM (38) have no registered language: their
    // "Language" stays empty and GetLanguageErrors names the ids.
    SetSourceGroup(p[PRJPATH_COBOL_SOURCES], "1.1 - COBOL Programs\\", "CobolPre", TORVA_LANGUAGE_COBOL, true, true);
    SetIncludeGroup(p[PRJPATH_COBOL_COPYBOOKS], "1.1.1 - COBOL Copybooks\\", true);
    SetIncludeGroup(p[PRJPATH_COBOL_DB2_COPYBOOKS], "1.1.2 - COBOL DB2 Copybooks\\", true);
    SetIncludeGroup(p[PRJPATH_COBOL_BMS_COPYBOOKS], "1.1.3 - COBOL BMS Copybooks\\", true);
    SetSourceGroup(p[PRJPATH_EASYTRIEVE_SOURCES], "1.2 - Easytrieve Programs\\", "EasytrievePre",
                   TORVA_LANGUAGE_EASYTRIEVE, true, true);
    SetIncludeGroup(p[PRJPATH_EASYTRIEVE_COPYBOOKS], "1.2.1 - Easytrieve Macros\\", true);
    SetSourceGroup(p[PRJPATH_JCL_JOBS], "1.3 - JCL Jobs\\", "IbmJclPre", TORVA_LANGUAGE_JCL, true, true);
    SetIncludeGroup(p[PRJPATH_JCL_PROCEDURES], "1.3.1 - JCL Procedures\\", true);
    SetIncludeGroup(p[PRJPATH_JCL_INCLUDES], "1.3.2 - JCL Includes\\", true);
    SetIncludeGroup(p[PRJPATH_JCL_PARAMETERS], "1.3.3 - JCL Members\\", true);
    SetLabelNode(m_tree, p[PRJPATH_JCL_PROCEDURES], "procedures");
    SetLabelNode(m_tree, p[PRJPATH_JCL_INCLUDES], "copybooks");
    SetLabelNode(m_tree, p[PRJPATH_JCL_PARAMETERS], "members");
    SetSourceGroup(p[PRJPATH_SQL], "1.4 - DDL\\", "Db2Plsql", TORVA_LANGUAGE_SQL, true, true);
    SetSourceGroup(p[PRJPATH_MASM_SOURCES], "1.5 - ASM Sources\\", "MasmPre", TORVA_LANGUAGE_MASM, true, true);
    SetIncludeGroup(p[PRJPATH_MASM_INCLUDES], "1.5.1 - ASM Includes\\", true);
    SetSourceGroup(p[PRJPATH_BMS], "1.6 - BMS Sources\\", "Bms", TORVA_LANGUAGE_BMS, true, true);

    // Expanded groups, each followed by its index maps.
    struct SExpanded
    {
        int iExpanded, iMaps;
        const char *pszExpanded, *pszParser, *pszMaps;
        int idLanguage;
    };
    const SExpanded expanded[] = {
        {PRJPATH_COBOL_EXPANDED, PRJPATH_COBOL_INDEX_MAPS, "2.1 - COBOL Expanded\\", "Cobol",
         "2.1.1 - COBOL Index Maps\\", TORVA_LANGUAGE_COBOL},
        {PRJPATH_EASYTRIEVE_EXPANDED, PRJPATH_EASYTRIEVE_INDEX_MAPS, "2.2 - Easytrieve Expanded\\", "Easytrieve",
         "2.2.1 - Easytrieve Index Maps\\", TORVA_LANGUAGE_EASYTRIEVE},
        {PRJPATH_JCL_EXPANDED, PRJPATH_JCL_INDEX_MAPS, "2.3 - JCL Expanded\\", "IbmJcl", "2.3.1 - JCL Index Maps\\",
         TORVA_LANGUAGE_JCL},
        {PRJPATH_MASM_EXPANDED, PRJPATH_MASM_INDEX_MAPS, "2.5 - ASM Expanded\\", "Masm", "2.5.1 - ASM Index Maps\\",
         TORVA_LANGUAGE_MASM},
        {PRJPATH_BMS_EXPANDED, PRJPATH_BMS_INDEX_MAPS, "2.6 - BMS Expanded\\", "Bms", "2.6.1 - BMS Index Maps\\",
         TORVA_LANGUAGE_BMS},
    };
    for (const SExpanded& e : expanded)
    {
        SetExpandedGroup(p[e.iExpanded], e.pszExpanded, e.pszParser, e.idLanguage, true, true, true, true);
        SetOutputGroup(p[e.iMaps], e.pszMaps, true, true, true);
    }
    SetOutputGroup(p[PRJPATH_DUMP_CONVERSION], "3.1 - Dump Conversion\\", true, true, true);
    SetOutputGroup(p[PRJPATH_JAVA_SOURCES], "4 - Java Sources\\", true, true, true);

    // Job switches: the twelve from "Preprocess COBOL" to "Convert JCL" in
    // member order, then the rest; the BMS preprocess and model jobs stay off.
    for (int i = PRJPATH_PREPROCESS_COBOL; i <= PRJPATH_CONVERT_JCL; ++i)
        SetBoolOption(p[i], true);
    for (int i : {PRJPATH_CONVERT_BMS, PRJPATH_PRODUCE_JAVA, PRJPATH_PATCH_JAVA})
        SetBoolOption(p[i], true);
    for (int i : {PRJPATH_VERBOSE_MODELLING, PRJPATH_VERBOSE_LINKING, PRJPATH_VERBOSE_CONVERSION})
        SetBoolOption(p[i], false);

    SetStringOption(p[PRJPATH_DEBUGGING_OPTIONS], "");
    SetStringOption(p[PRJPATH_PATCH_COMMAND], "\"$proddir/apply_output_patches.sh\"");

    CAppLoader::SetDefaults();
}
