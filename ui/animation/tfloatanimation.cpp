#include "tfloatanimation.h"

#include "handlerguard.h"

#include <cmath>

namespace {

double nonNegative(double seconds)
{
    return seconds > 0 ? seconds : 0.0;
}

} // namespace

TFloatAnimation::TFloatAnimation(QObject *parent) : AbstractAnimation(parent) {}

TFloatAnimation::~TFloatAnimation()
{
    if (TAnimationClock *clock = TAnimationClock::existingInstance())
        clock->remove(this);
}

void TFloatAnimation::setDuration(double seconds)
{
    m_duration = nonNegative(seconds);
}

void TFloatAnimation::setDelay(double seconds)
{
    m_delay = nonNegative(seconds);
}

void TFloatAnimation::setEnabled(bool enabled)
{
    if (enabled == m_enabled)
        return;
    m_enabled = enabled;
    if (!m_loaded)
        return;
    if (enabled)
        start();
    else
        stop();
}

void TFloatAnimation::Loaded()
{
    m_loaded = true;
    if (m_enabled)
        start();
}

void TFloatAnimation::start()
{
    m_running = false;
    m_target = resolvePropertyPath(parent(), m_propertyName);
    const int type = m_target.property.metaType().id();
    if (!m_target.isValid() || !m_target.property.isWritable() ||
        (type != QMetaType::Double && type != QMetaType::Float)) {
        m_target = {};
        stop();
        return;
    }
    m_from = m_startFromCurrent ? m_target.read().toDouble() : m_startValue;
    m_time = 0;
    m_backward = false;
    m_delayLeft = m_delay;
    m_running = true;
    TAnimationClock::instance()->add(this);
    if (m_delayLeft <= 0) {
        // start() is reached from the form loader and from setEnabled(); a failing setter must
        // break neither. Like a failed step, the error goes to the error display and the next
        // step writes again.
        runHandler([this] { writeValue(); });
    }
}

void TFloatAnimation::stop()
{
    m_running = false;
    if (TAnimationClock *clock = TAnimationClock::existingInstance())
        clock->remove(this);
}

void TFloatAnimation::step(double elapsed)
{
    advance(elapsed, true);
}

void TFloatAnimation::skip(double elapsed)
{
    advance(elapsed, false);
}

void TFloatAnimation::advance(double elapsed, bool write)
{
    if (!m_running || !(elapsed > 0))
        return;
    if (!m_target.isValid()) { // the target object has gone
        stop();
        return;
    }
    if (m_delayLeft > 0) {
        m_delayLeft -= elapsed;
        if (m_delayLeft <= 0 && write)
            writeValue();
        return;
    }

    bool finished = false;
    m_time += m_backward ? -elapsed : elapsed;
    if (m_time >= m_duration) {
        m_time = m_duration;
        if (m_autoReverse) {
            m_backward = true;
        } else if (m_loop) {
            if (write)
                writeValue();
            m_time = 0; // the next step starts over
            return;
        } else {
            finished = true;
        }
    } else if (m_time <= 0) {
        m_time = 0;
        m_backward = false;
        finished = !m_loop;
    }
    // A skipped step still writes the last value of a run that ends here: no later step will.
    if (write || finished)
        writeValue();
    if (finished)
        stop();
}

void TFloatAnimation::writeValue()
{
    double fraction = m_duration > 0 ? m_time / m_duration : 1.0;
    if (m_inverse)
        fraction = 1 - fraction;
    m_target.write(QVariant(m_from + (m_stopValue - m_from) * fraction));
}
