// The commit the program is built from and the commit's date ("2026-12-16
// 13:46:41 +0000"), written into a source at build time from the git
// checkout (cmake/BuildInfo.cmake); both empty when the source is no git
// checkout of its own.
#pragma once

const char* KivBuildCommit();
const char* KivBuildDate();
