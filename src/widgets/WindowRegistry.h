#pragma once

#include <QHash>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>

// The program's windows, keyed by class name. A window module registers a factory once; the
// first request creates the window, later requests give the same instance for as long as it
// lives. A window without a factory is one the program does not offer yet. Callers ask by
// type (or by a window the report-kind table names), so the window they open is one they
// include and link; tests put a stand-in under the same key.
class WindowRegistry
{
public:
    using Factory = std::function<QWidget*(QWidget* parent)>;

    static QString keyOf(const QMetaObject& type) { return QString::fromLatin1(type.className()); }
    template <typename T> static QString keyOf() { return keyOf(T::staticMetaObject); }

    void add(const QString& className, Factory factory);
    // Registers T under its class name; `instance` (the window's F_ variable) follows the
    // window: set when it is created, cleared when it is destroyed.
    template <typename T> void add(T** instance = nullptr)
    {
        add(keyOf<T>(), [instance](QWidget* parent) -> QWidget* {
            auto* window = new T(parent);
            if (instance) {
                *instance = window;
                QObject::connect(window, &QObject::destroyed, window, [instance, window] {
                    if (*instance == window) *instance = nullptr;
                });
            }
            return window;
        });
    }
    void remove(const QString& className);
    void clear();

    bool contains(const QString& className) const { return m_factories.contains(className); }
    // The window, created with `parent` on first use; nullptr when nothing is registered.
    QWidget* window(const QString& className, QWidget* parent = nullptr);
    // The window of type T; nullptr when none is registered or a stand-in of another type is.
    template <typename T> T* window(QWidget* parent = nullptr)
    {
        return qobject_cast<T*>(window(keyOf<T>(), parent));
    }
    // The window if it was created and still lives.
    QWidget* existing(const QString& className) const;

private:
    QHash<QString, Factory> m_factories;
    QHash<QString, QPointer<QWidget>> m_windows;
};

WindowRegistry& windowRegistry();
