#include "shell/WindowAccessibility.h"

#include <QAccessibleApplication>
#include <QAccessibleWidget>
#include <QGuiApplication>
#include <QWidget>
#include <QWindow>

namespace {

// The windows a person can see among the top levels: the face's offscreen window is not one.
QObjectList shownTopLevels()
{
    QObjectList list;
    for (QWindow* window : QGuiApplication::topLevelWindows()) {
        if (window->type() == Qt::Popup || window->type() == Qt::Desktop
            || window->inherits("QQuickWidgetOffscreenWindow"))
            continue;
        if (QAccessibleInterface* root = window->accessibleRoot(); root && root->object())
            list.append(root->object());
    }
    return list;
}

class ApplicationAccessible : public QAccessibleApplication {
public:
    int childCount() const override { return static_cast<int>(shownTopLevels().size()); }
    int indexOfChild(const QAccessibleInterface* child) const override
    {
        return child ? static_cast<int>(shownTopLevels().indexOf(child->object())) : -1;
    }
    QAccessibleInterface* child(int index) const override
    {
        const QObjectList windows = shownTopLevels();
        return index >= 0 && index < windows.size() ? QAccessible::queryAccessibleInterface(windows.at(index))
                                                    : nullptr;
    }
};

QAccessibleInterface* programAccessible(const QString& className, QObject* object)
{
    // The program's own windows are plain widgets, which a reader would take for fillers.
    if ((className == QLatin1String("frmMain") || className == QLatin1String("HelpWindow")) && object
        && object->isWidgetType())
        return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::Window);
    if (className == QLatin1String("QApplication") && object == qApp)
        return new ApplicationAccessible;
    return nullptr;
}

} // namespace

namespace windowaccessibility {

void install()
{
    static const bool installed = [] {
        QAccessible::installFactory(&programAccessible);
        return true;
    }();
    (void)installed;
}

} // namespace windowaccessibility
