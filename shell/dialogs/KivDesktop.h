// The desktop program: the main dialog as the application's window.
//
// KivRunDesktop is the application's desktop runner (see
// CKivApplication::SetDesktopRunner; the program reaches it through its
// desktop module, see app/DesktopModule.h): when a display is available it
// creates the toolkit's application, runs the main dialog modally over the
// application's project and returns true; without a display it returns
// false, and the application prints its usage instead.
//
// The progress dialog's "Shutdown" runs the command line in the environment
// variable KIV_SHUTDOWN_COMMAND after the run (split into arguments and
// started without a shell, for example "/usr/bin/systemctl poweroff"); it
// is disabled when the variable is not set.
//
// A demonstration script may drive the window without a person: the
// environment variable KIV_GUI_SCRIPT holds steps separated by ';', run in
// order on a 100 ms timer:
//   open=<project file>      opens the project
//   command=<id>             a menu command or button (KIVCMD_*, KIVID_*)
//   answer=yes|no|cancel     the answer to the next question
//   wait                     until the running execution has ended
//   screenshot=<png file>    a picture of the main dialog
//   progress-screenshot=<png file>   a picture of the progress dialog
//   progress-done            the progress dialog's Done
//   progress-cancel          the progress dialog's Cancel
//   print                    the main title and the progress dialog's
//                            counters and messages on standard output
// While a script runs, message boxes and unanswered questions are written
// to standard error instead of waiting for a person (a question is then
// answered No, or Cancel where it has one).
#pragma once

class CKivApplication;

bool KivRunDesktop(CKivApplication& app, int argc, char** argv, int nIconId, int nBitmapId);
