#pragma once

// The program's one window: TForm1, made from the form definition form1.ui. It is the only
// window code that sees every room of ui/ (form, controls, scene, animation); the application
// shell (app/) creates it and installs the accessibility room's interfaces.
//
// The definition holds every component with its stored values; uic turns it into Ui::TForm1,
// whose members (Label1 ... Label17, Edit1 ... Edit4, the buttons, the viewports and their scene
// objects) TForm1 inherits, and TForm's loading binds the definition's OnClick names to the three
// handlers below, through the table the constructor gives it. The handlers read the entry boxes,
// run a conversion command and write its results to labels and to a sphere's material; a
// ConversionError passes out of them unchanged, to the error boundary that runs every handler
// (handlerguard.h).

#include "tform.h"
#include "ui_form1.h"

class TForm1 : public TForm, public Ui::TForm1
{
    Q_OBJECT

public:
    explicit TForm1(QWidget *parent = nullptr);
    ~TForm1() override;

public slots:
    void Button1Click(QObject *Sender);
    void Button2Click(QObject *Sender);
    void CornerButton1Click(QObject *Sender);

protected:
    void connectComponents() override;
};

// The one instance, filled in when the application shell creates the window.
extern TForm1 *Form1;
