/*
 * Runs the main dialog modally inside a Qt application and can drive it by a script from the
 * environment. With a script, the dialog gets a host that takes its answers from a queue, and a
 * timer performs the steps one by one within the dialog's event loop. An answer step only fills
 * that queue, so it has to stand before the step that raises the question.
 */
#include "shell/dialogs/KivDesktop.h"

#include "shell/core/KivApplication.h"
#include "shell/core/KivProject.h"
#include "shell/dialogs/KivDlgMain.h"
#include "shell/dialogs/KivDlgProgress.h"
#include "shell/dialogs/KivQtText.h"

#include <QApplication>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <deque>
#include <memory>

namespace {

// The host of a scripted window: queued answers, and messages on standard
// error instead of modal boxes.
class CScriptHost : public CKivQtDialogHost
{
public:
    explicit CScriptHost(QWidget* pParent) : CKivQtDialogHost(pParent) {}

    std::deque<int> answers;

    void ShowMessage(const CStdString& text, const CStdString& caption, int) override
    {
        std::fprintf(stderr, "%s: %s\n", caption.GetString(), text.GetString());
    }

    int Ask(const CStdString& text, const CStdString& caption, int, bool bCancel) override
    {
        // This default holds only while the queue is empty. Each question uses up one queued
        // answer, oldest first, and a queued Cancel is returned even where bCancel is false.
        int nAnswer = bCancel ? KIVANS_CANCEL : KIVANS_NO;
        if (!answers.empty())
        {
            nAnswer = answers.front();
            answers.pop_front();
        }
        std::fprintf(stderr, "%s: %s -> %s\n", caption.GetString(), text.GetString(),
                     nAnswer == KIVANS_YES  ? "Yes"
                     : nAnswer == KIVANS_NO ? "No"
                                            : "Cancel");
        return nAnswer;
    }

    // Both browsers act as if cancelled and leave the output path untouched.
    bool BrowseFile(bool, const CStdString&, const CStdPath&, CStdPath&, int) override { return false; }
    bool BrowseDirectory(CStdString&, const CStdString&) override { return false; }
};

// Performs the script's steps on the dialog. It keeps references to the dialog and the host, so
// both must outlive it.
class CScript
{
public:
    CScript(CKivDlgMain& main, CScriptHost& host, const QString& text) : m_main(main), m_host(host)
    {
        // Empty parts are dropped before trimming, so a part of blanks only stays as an empty step
        // and is reported as unknown.
        for (const QString& step : text.split(';', Qt::SkipEmptyParts))
            m_steps.push_back(step.trimmed());
        QObject::connect(&m_timer, &QTimer::timeout, &m_main, [this] { Step(); });
        m_timer.start(100);
    }

private:
    void Step()
    {
        if (m_steps.empty())
        {
            m_timer.stop();
            return;
        }
        const QString step = m_steps.front();
        const QString name = step.section('=', 0, 0);
        // Everything after the first '=' belongs to the value: "open=/tmp/a=b" gives the name
        // "open" and the value "/tmp/a=b".
        const QString value = step.section('=', 1);
        CKivMainLogic& logic = m_main.Logic();
        if (name == "wait")
        {
            // Returning here leaves the step at the front of the queue, so the next tick tests it
            // again.
            if (logic.IsWorkerActive())
                return;
        }
        else if (name == "open")
            logic.LoadProject(CStdPath(KivFromQt(value)));
        else if (name == "command")
            logic.OnCommand(value.toInt());
        else if (name == "answer")
            m_host.answers.push_back(value == "yes" ? KIVANS_YES : value == "no" ? KIVANS_NO : KIVANS_CANCEL);
        else if (name == "screenshot")
            m_main.grab().save(value, "PNG");
        else if (name == "progress-screenshot")
            m_main.Progress()->grab().save(value, "PNG");
        else if (name == "progress-done")
            m_main.Progress()->Logic().OnDone();
        else if (name == "progress-cancel")
            m_main.Progress()->Logic().OnCancel();
        else if (name == "print")
            Print();
        else
            std::fprintf(stderr, "Unknown script step '%s'!\n", step.toLocal8Bit().constData());
        // Unknown steps are removed too, so a misspelt one does not hold up the rest.
        m_steps.pop_front();
    }

    void Print() const
    {
        std::printf("Title: %s\n", KivFromQt(m_main.windowTitle()).GetString());
        const CKivProgressLogic& progress = m_main.Progress()->Logic();
        std::printf("Jobs: %s\n", progress.m_jobCounter.GetString());
        for (const SKivProgressRow& row : progress.GetRows())
            std::printf("Message: %d %s %s\n", row.nLevel, row.job.GetString(), row.text.GetString());
        std::fflush(stdout);
    }

    CKivDlgMain& m_main;
    CScriptHost& m_host;
    std::deque<QString> m_steps;
    QTimer m_timer;
};

} // namespace

bool KivRunDesktop(CKivApplication& app, int argc, char** argv, int nIconId, int nBitmapId)
{
    // Tested before the QApplication is made, because Qt ends the process when it cannot open a
    // display.
    if (!CKivApplication::DisplayAvailable() || app.GetProject() == nullptr)
        return false;
    // QApplication keeps a reference to the count and may change it, so it gets a local that lives
    // longer than qtApp.
    int nArgc = argc;
    QApplication qtApp(nArgc, argv);
    // The return of main.exec() ends the run, not the closing of whichever window is the last one
    // visible.
    qtApp.setQuitOnLastWindowClosed(false);
    CKivDlgMain main;
    main.SetProject(app.GetProject(), nIconId, nBitmapId);
    // The command run after a run with Shutdown checked; none disables it.
    if (const char* shutdown = std::getenv("KIV_SHUTDOWN_COMMAND"))
        main.Progress()->Logic().SetShutdownCommand(shutdown);
    const char* script = std::getenv("KIV_GUI_SCRIPT");
    std::unique_ptr<CScriptHost> pHost;
    if (script != nullptr && script[0] != '\0')
    {
        pHost = std::make_unique<CScriptHost>(&main);
        main.SetHost(pHost.get());
    }
    // A dialog that could not be created still counts as handled; false would make the application
    // print its usage.
    if (!main.Create(app.GetAppName()))
        return true;
    // Declared last and so destroyed first: the timer is gone before the host and the dialog it
    // works on.
    std::unique_ptr<CScript> pScript;
    // The timer starts in the constructor, but its ticks arrive only once exec runs the event
    // loop.
    if (pHost)
        pScript = std::make_unique<CScript>(main, *pHost, QString::fromLocal8Bit(script));
    main.exec();
    return true;
}
