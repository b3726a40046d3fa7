/*
 * Connects lambdas with and without a context object; each increments the caller's fired, which
 * must outlive them.
 */
#include <QTimer>

void wire(QObject* sender, QTimer& timer, int& fired)
{
    QObject::connect(sender, &QObject::destroyed, sender, [&fired] { ++fired; });
    QObject::connect(&timer, &QTimer::timeout, [&fired] { ++fired; });
    QTimer::singleShot(0, &timer, [&fired] { ++fired; });
    // The delay is computed once, here: fired at 0 gives 1 ms, at 5 gives 5.
    QTimer::singleShot(qMax(1, fired), [&fired] { ++fired; });
    QObject::connect(
        sender, qOverload<QObject*>(&QObject::destroyed), &timer, [&fired](QObject*) { ++fired; });
    QObject::connect(sender, qOverload<QObject*>(&QObject::destroyed), [&fired](QObject*) { ++fired; });
}
