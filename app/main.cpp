#include "commandline.h"
#include "japanesefont.h"
#include "platformfailure.h"
#include "startupheap.h"
#include "tapplication.h"
#include "tform1.h"
#include "waylandframes.h"

#include <QApplication>

#include <clocale>

int main(int argc, char *argv[])
{
    // The QApplication sets the user's locale as it is made; setting it first keeps it from
    // changing under fontconfig's number parsing on the thread that looks up the font meanwhile.
    std::setlocale(LC_ALL, "");
    if (IsCommandLineRun(argc, argv))
        return RunCommandLine(argc, argv);
    PrefetchJapaneseSansSerifFamily();
    // While the font is looked up: before the QApplication, which allocates the first of it.
    PrepareStartupHeap();
    ExitCleanlyIfNoPlatform();
    PreferCompositorWindowFrames(argc, argv);
    QApplication toolkit(argc, argv);
    TApplication application;
    return application.Execute([] {
        Application->Initialize();
        Application->CreateForm(Form1);
        Application->Run();
    });
}
