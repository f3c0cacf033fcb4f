#include "platformfailure.h"
#include "startupheap.h"
#include "tapplication.h"
#include "tform1.h"
#include "waylandframes.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    // Before the QApplication, which allocates the first of the start's memory.
    prepareStartupHeap();
    exitCleanlyIfNoPlatform();
    preferCompositorWindowFrames(argc, argv);
    QApplication toolkit(argc, argv);
    TApplication application;
    return application.execute([] {
        Application->Initialize();
        Application->CreateForm(Form1);
        Application->Run();
    });
}
