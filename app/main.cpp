// Entry point of the workbench. Started with a project file it runs the
// project in batch; the project runner is not part of this build yet, so
// the program says what it can do and ends.
#include <cstdio>

int main(int argc, char** argv)
{
    std::fputs("Q7 | Velder Migrix 1.0 - Cobol To Java Converter\n", stdout);
    std::fputs("This build contains the base library (strings, arrays, object stream, containers).\n"
               "Running a project file is not available yet.\n", stdout);
    if (argc > 1) {
        std::fprintf(stderr, "Cannot run project '%s': the project runner is not built yet.\n", argv[1]);
        return 2;
    }
    std::fputs("Usage: VelderMigrix [project.xml]\n", stdout);
    return 0;
}
