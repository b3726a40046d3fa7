#pragma once

// The host of the face: plays Main.qml in a QQuickWidget named "Flash", as a
// movie control would. The face's root object raises every command through its
// signal fsCommand(command, args); a movie variable "_root.NAME" is the root
// object's property NAME.

#include <QQuickWidget>
#include <QString>
#include <string>

class FlashHost : public QQuickWidget {
    Q_OBJECT
public:
    explicit FlashHost(QWidget* parent = nullptr);

    // Loads the face once. False, with a reason naming the file and what went wrong, when
    // it cannot be shown: a missing or broken file, or a face that raises no commands.
    bool LoadMovie(const QString& path, QString& error);
    // Writes a variable of the face; a name the face does not declare is kept beside it.
    void SetVariable(const std::string& name, const std::string& value);
    // The variable's text; empty when the face has no such variable.
    std::string GetVariable(const std::string& name) const;

signals:
    void FSCommand(const QString& command, const QString& args);

private slots:
    void onFsCommand(const QString& command, const QString& args);

private:
    static QByteArray propertyName(const std::string& name);
};
