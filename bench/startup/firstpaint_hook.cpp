// Linked into a copy of a program so that it ends once its first window has been painted: what
// the program does up to its first frame, and nothing after, for an instruction count (see
// count.sh). The program's own source is compiled unchanged; the hook runs when the application
// object is constructed.
#include <QCoreApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>

#include <cstdlib>

namespace {
class QuitAfterFirstPaint : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && !m_painted) {
            auto *widget = qobject_cast<QWidget *>(watched);
            if (widget && widget->isWindow()) {
                // The whole window is painted and flushed within the same update request; the
                // loop takes the timer after that. _Exit, so that the count leaves out the
                // teardown (destroying the font database alone costs as much as building it).
                m_painted = true;
                QTimer::singleShot(0, qApp, [] { std::_Exit(0); });
            }
        }
        return false;
    }

private:
    bool m_painted = false;
};

void InstallFirstPaintHook()
{
    qApp->installEventFilter(new QuitAfterFirstPaint(qApp));
}
} // namespace

Q_COREAPP_STARTUP_FUNCTION(InstallFirstPaintHook)
