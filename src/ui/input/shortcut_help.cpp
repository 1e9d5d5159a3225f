#include "ui/input/shortcut_help.h"

#include <QKeyEvent>
#include <QStringList>
#include <QVariant>
#include <QWidget>

namespace vantel {

namespace {

constexpr const char* kProperty = "vantelShortcuts";
const QChar kLeftToRightIsolate(0x2066);
const QChar kPopIsolate(0x2069);

// 1-9 for a digit character of any of the three digit sets, else 0.
int digitValue(char32_t c)
{
    for (const char32_t zero : {U'0', U'\u0660', U'\u06F0'}) {
        if (c > zero && c <= zero + 9)
            return int(c - zero);
    }
    return 0;
}

} // namespace

namespace shortcuthelp {

void setPageShortcuts(QWidget* page, const QList<Entry>& entries)
{
    QVariantList list;
    for (const Entry& entry : entries)
        list.append(QStringList{entry.keys, entry.action});
    page->setProperty(kProperty, list);
}

QList<Entry> pageShortcuts(const QWidget* page)
{
    for (const QWidget* w = page; w; w = w->parentWidget()) {
        const QVariant value = w->property(kProperty);
        if (!value.isValid())
            continue;
        QList<Entry> entries;
        for (const QVariant& item : value.toList()) {
            const QStringList pair = item.toStringList();
            if (pair.size() == 2)
                entries.append({pair.at(0), pair.at(1)});
        }
        return entries;
    }
    return {};
}

QString keysText(const QString& keys) { return kLeftToRightIsolate + keys + kPopIsolate; }

QString withKeys(const QString& text, const QString& keys)
{
    return text + QStringLiteral(" (") + keysText(keys) + QLatin1Char(')');
}

int controlDigit(const QKeyEvent& key)
{
    const Qt::KeyboardModifiers modifiers = key.modifiers() & ~Qt::KeypadModifier;
    if (modifiers != Qt::ControlModifier)
        return 0;
    // The key code: Qt::Key_1 … Key_9 on a Latin layout, the character's code (٣ is 0x0663) on
    // an Arabic one.
    if (const int digit = digitValue(char32_t(key.key())))
        return digit;
    if (key.text().size() == 1) {
        if (const int digit = digitValue(key.text().at(0).unicode()))
            return digit;
    }
    // The key itself, whatever it types under the active layout: Windows reports the digit
    // key's virtual key code ('1' … '9'), X11 the keysym it would type (Latin or Arabic digit).
    const quint32 native = key.nativeVirtualKey();
    if (const int digit = digitValue(native))
        return digit;
    if (native > 0x1000000)
        return digitValue(native - 0x1000000);
    return 0;
}

} // namespace shortcuthelp

} // namespace vantel
