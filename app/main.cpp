#include "tapplication.h"
#include "tform1.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication toolkit(argc, argv);
    TApplication application;
    return application.Execute([] {
        Application->Initialize();
        Application->CreateForm(Form1);
        Application->Run();
    });
}
