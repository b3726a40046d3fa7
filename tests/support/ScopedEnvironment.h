/*
 * Changes environment variables of the whole process and puts them back in the destructor. Both
 * set() and unset() go through save() before they change anything, so the old value is still there
 * to be recorded.
 */
#pragma once

// Environment variables set or removed for one test, put back as they were when it ends.

#include <QByteArray>
#include <QString>
#include <map>
#include <optional>
#include <string>

class ScopedEnvironment {
public:
    ScopedEnvironment() = default;
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;
    ~ScopedEnvironment()
    {
        for (const auto& [name, value] : m_saved) {
            if (value)
                qputenv(name.c_str(), *value);
            else
                qunsetenv(name.c_str());
        }
    }

    void set(const char* name, const QString& value) { set(name, value.toLocal8Bit()); }
    void set(const char* name, const std::string& value) { set(name, QByteArray::fromStdString(value)); }
    void set(const char* name, const QByteArray& value)
    {
        save(name);
        qputenv(name, value);
    }
    void unset(const char* name)
    {
        save(name);
        qunsetenv(name);
    }

private:
    void save(const char* name)
    {
        // Only the first change records a value. If A was unset, set("A", "1") and then set("A",
        // "2") keep nullopt, and the destructor removes A instead of restoring "1".
        if (!m_saved.contains(name))
            m_saved[name] = qEnvironmentVariableIsSet(name) ? std::optional(qgetenv(name)) : std::nullopt;
    }

    // nullopt stands for a variable that was not set, which differs from one set to an empty
    // value.
    std::map<std::string, std::optional<QByteArray>> m_saved;
};
