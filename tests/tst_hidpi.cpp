// The window on a HiDPI screen. A device pixel ratio is fixed for a process (QT_SCALE_FACTOR), so
// the test runs this executable twice more, at ratios 1 and 2, each describing the window it made
// (every widget's logical geometry, the ratio, the preview's image) and saving the preview's
// image and a grab of the window; the test compares the two. At ratio 2 the layout must be the
// same in logical pixels, and the preview and the texts must be drawn at device resolution: their
// edges sharper than those of the ratio-1 pictures scaled up twice.

#include "tanimationclock.h"
#include "tform1.h"

#include <QApplication>
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <climits>
#include <memory>

namespace {

// What one run at a given ratio saw.
struct Run
{
    QStringList geometry; // "name x,y wxh", logical pixels, for the window and every widget
    qreal ratio = 0;
    QSize sceneSize;
    qreal sceneRatio = 0;
    QImage scene;
    QImage window;
};

// The child's side: makes the window (animations held at their start), prints what it sees and
// saves the pictures into `directory`.
int Describe(const QString &directory)
{
    TAnimationClock::instance()->setTimeSource([] { return 0.0; });
    std::unique_ptr<TForm1> form(loadForm<TForm1>());
    form->show();
    if (!QTest::qWaitForWindowExposed(form.get()))
        return 2;
    QTextStream out(stdout);
    const auto line = [&out](const QWidget *widget) {
        const QRect g = widget->geometry();
        out << widget->objectName() << ' ' << g.x() << ',' << g.y() << ' ' << g.width() << 'x'
            << g.height() << '\n';
    };
    // Where the window opens is the system's choice; only its size is the layout's.
    out << form->objectName() << " - " << form->width() << 'x' << form->height() << '\n';
    for (const QWidget *widget : form->findChildren<QWidget *>())
        line(widget);
    const QImage &scene = form->Viewport3D1->sceneImage();
    out << "ratio " << form->devicePixelRatioF() << '\n';
    out << "scene " << scene.width() << 'x' << scene.height() << ' ' << scene.devicePixelRatio()
        << '\n';
    const bool saved =
        scene.save(directory + "/scene.png") && form->grab().save(directory + "/window.png");
    return saved ? 0 : 3;
}

Run RunAt(int ratio, const QString &directory)
{
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    environment.insert("QT_SCALE_FACTOR", QString::number(ratio));
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // In a cross build this test runs under a user-mode emulator that the kernel knows nothing
    // of, so the child has to be started through it as well.
    QStringList command = QProcess::splitCommand(qEnvironmentVariable("TINTALO_TEST_EMULATOR"));
    command << QCoreApplication::applicationFilePath() << "--describe" << directory;
    child.start(command.takeFirst(), command);
    Run run;
    if (!child.waitForFinished(60000) || child.exitStatus() != QProcess::NormalExit ||
        child.exitCode() != 0)
        return run;
    // On Windows the child's stdout ends its lines with CR LF.
    const QString output = QString::fromUtf8(child.readAllStandardOutput()).remove(u'\r');
    for (const QString &line : output.split(u'\n')) {
        const QStringList words = line.split(' ');
        if (words.size() == 2 && words[0] == "ratio") {
            run.ratio = words[1].toDouble();
        } else if (words.size() == 3 && words[0] == "scene") {
            const QStringList size = words[1].split('x');
            run.sceneSize = QSize(size[0].toInt(), size[1].toInt());
            run.sceneRatio = words[2].toDouble();
        } else if (words.size() == 3) {
            run.geometry << line;
        }
    }
    run.scene.load(directory + "/scene.png");
    run.window.load(directory + "/window.png");
    return run;
}

// Pixels of `image` within `area` that are none of `solid` (each channel within 8): the
// anti-aliased fringe along the edges. Scaling up twice doubles an edge's length and at least
// doubles its fringe's width, so an upscaled picture has about four times the fringe of the
// original; a picture drawn at twice the resolution has about twice.
int Fringe(const QImage &image, QRect area, const QList<QRgb> &solid)
{
    int count = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            const QRgb p = image.pixel(x, y);
            bool isSolid = false;
            for (QRgb s : solid)
                isSolid =
                    isSolid || (qAbs(qRed(p) - qRed(s)) <= 8 && qAbs(qGreen(p) - qGreen(s)) <= 8 &&
                                qAbs(qBlue(p) - qBlue(s)) <= 8);
            count += !isSolid;
        }
    return count;
}

// The fewer fringe pixels of the picture scaled up twice, smoothly or by repeating pixels: what
// a ratio-1 drawing shown at ratio 2 would have at best.
int UpscaledFringe(const QImage &image, QRect area, const QList<QRgb> &solid)
{
    int fewest = INT_MAX;
    for (Qt::TransformationMode mode : {Qt::SmoothTransformation, Qt::FastTransformation})
        fewest = qMin(fewest, Fringe(image.scaled(image.size() * 2, Qt::IgnoreAspectRatio, mode),
                                     area, solid));
    return fewest;
}

} // namespace

class TestHiDpi : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void layoutKeepsItsLogicalGeometry();
    void previewIsDrawnAtDeviceResolution();
    void sphereEdgesAreSharp();
    void textIsSharp();

private:
    QTemporaryDir m_dir1, m_dir2;
    Run m_run1, m_run2;
};

void TestHiDpi::initTestCase()
{
    QVERIFY(m_dir1.isValid() && m_dir2.isValid());
    m_run1 = RunAt(1, m_dir1.path());
    m_run2 = RunAt(2, m_dir2.path());
    QVERIFY2(!m_run1.geometry.isEmpty() && !m_run1.scene.isNull() && !m_run1.window.isNull(),
             "the run at ratio 1 failed");
    QVERIFY2(!m_run2.geometry.isEmpty() && !m_run2.scene.isNull() && !m_run2.window.isNull(),
             "the run at ratio 2 failed");
    // For a person to look at.
    const QString path = QDir::temp().filePath("tintalo-window-2x.png");
    QFile::remove(path);
    QVERIFY(QFile::copy(m_dir2.filePath("window.png"), path));
    qInfo("window at ratio 2: %s", qPrintable(path));
}

void TestHiDpi::layoutKeepsItsLogicalGeometry()
{
    QCOMPARE(m_run1.ratio, 1.0);
    QCOMPARE(m_run2.ratio, 2.0);
    QCOMPARE(m_run2.geometry, m_run1.geometry);
    QVERIFY(m_run1.geometry.contains("Viewport3D1 24,392 545x145"));
    QCOMPARE(m_run1.window.size(), QSize(640, 558));
    QCOMPARE(m_run2.window.size(), QSize(1280, 1116));
}

void TestHiDpi::previewIsDrawnAtDeviceResolution()
{
    QCOMPARE(m_run1.sceneSize, QSize(545, 145));
    QCOMPARE(m_run1.sceneRatio, 1.0);
    QCOMPARE(m_run2.sceneSize, QSize(1090, 290));
    QCOMPARE(m_run2.sceneRatio, 2.0);
    // The window shows that image pixel for pixel: the preview in the grab is the scene.
    const QImage shown =
        m_run2.window.copy(QRect(48, 784, 1090, 290)).convertToFormat(QImage::Format_RGB32);
    const QImage scene = m_run2.scene.convertToFormat(QImage::Format_RGB32);
    // The exit button lies over the lower right part; compare the part left of it.
    const QRect clear(0, 0, 600, 290);
    QCOMPARE(shown.copy(clear), scene.copy(clear));
}

void TestHiDpi::sphereEdgesAreSharp()
{
    // The yellow sphere, the rosy brown one and the white background, at the start values.
    const QList<QRgb> solid = {qRgb(255, 255, 255), qRgb(255, 255, 0), qRgb(188, 143, 143)};
    const QRect area(0, 0, 1090, 290);
    const int native = Fringe(m_run2.scene, area, solid);
    const int upscaled = UpscaledFringe(m_run1.scene, area, solid);
    const int low = Fringe(m_run1.scene, QRect(0, 0, 545, 145), solid);
    qInfo("preview fringe pixels: ratio 1 %d, ratio 2 %d, ratio 1 upscaled %d", low, native,
          upscaled);
    QVERIFY(low > 100); // there are edges to measure
    QVERIFY2(native < upscaled * 0.7, qPrintable(QString("%1 vs %2").arg(native).arg(upscaled)));
}

void TestHiDpi::textIsSharp()
{
    // The note (Label7): black text on the window's background, at the look's size 11.
    const QRect note(40, 358, 473, 19);
    const QRgb background = m_run1.window.pixel(note.topLeft() + QPoint(0, -4));
    const QList<QRgb> solid = {background, qRgb(0, 0, 0)};
    const QRect note2(note.topLeft() * 2, note.size() * 2);
    const int native = Fringe(m_run2.window, note2, solid);
    const int upscaled = UpscaledFringe(m_run1.window, note2, solid);
    const int low = Fringe(m_run1.window, note, solid);
    qInfo("note fringe pixels: ratio 1 %d, ratio 2 %d, ratio 1 upscaled %d", low, native, upscaled);
    QVERIFY(low > 100);
    QVERIFY2(native < upscaled * 0.7, qPrintable(QString("%1 vs %2").arg(native).arg(upscaled)));
}

int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
    if (argc == 3 && qstrcmp(argv[1], "--describe") == 0)
        return Describe(QString::fromLocal8Bit(argv[2]));
    TestHiDpi test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_hidpi.moc"
