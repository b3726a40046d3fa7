#pragma once

// The host of the face: plays Main.qml in a QQuickWidget named "Flash", as a
// movie control would. The face's root object raises every command through its
// signal fsCommand(command, args); a movie variable "_root.NAME" is the root
// object's property NAME. The face also says where the download grid goes: its
// root's property gridPlace, a rectangle in the face's coordinates.

#include <QQuickWidget>
#include <QRect>
#include <QString>
#include <string>

class FlashHost : public QQuickWidget {
    Q_OBJECT
public:
    explicit FlashHost(QWidget* parent = nullptr);

    // Loads the face once. False, with a reason naming the file and what went wrong, when
    // it cannot be shown: a missing or broken file, a face that raises no commands or
    // that does not say where the grid goes.
    bool LoadMovie(const QString& path, QString& error);
    // Writes a variable of the face; a name the face does not declare is kept beside it.
    void SetVariable(const std::string& name, const std::string& value);
    // The variable's text; empty when the face has no such variable.
    std::string GetVariable(const std::string& name) const;
    // Where the grid lies over the face; empty before a face is loaded.
    QRect gridPlace() const;
    // The address field's text, trimmed, while the user is at it: the field has the focus and
    // the face the window's. Empty otherwise.
    QString typedAddress() const;

signals:
    void FSCommand(const QString& command, const QString& args);
    // The face moved or resized the grid's place.
    void gridPlaceChanged();

private slots:
    void onFsCommand(const QString& command, const QString& args);

private:
    static QByteArray propertyName(const std::string& name);
};
