#pragma once

#include <QFontMetrics>
#include <QKeySequence>
#include <QLabel>
#include <QStringList>
#include <QWidget>

// The labels under `root` that are shown but whose text does not fit the box the layout gave
// them, or that stick out of their parent, each as "text: needs W×H, has W×H". Measured with
// the label's own font against its geometry after layout, at the box's width when it wraps.
inline QStringList clippedLabels(QWidget* root)
{
    QStringList out;
    for (QLabel* label : root->findChildren<QLabel*>()) {
        if (!label->isVisibleTo(root) || label->text().isEmpty()) continue;
        const QFontMetrics fm(label->font());
        QRect box = label->contentsRect();
        const int m = label->margin();
        box.adjust(m, m, -m, -m);
        int indent = label->indent();
        if (indent < 0 && label->frameWidth() > 0) indent = fm.horizontalAdvance(u'x') / 2;
        if (indent > 0 && (label->alignment() & Qt::AlignLeft)) box.setLeft(box.left() + indent);
        if (indent > 0 && (label->alignment() & Qt::AlignRight)) box.setRight(box.right() - indent);
        const int flags
            = (label->wordWrap() ? Qt::TextWordWrap : 0) | (label->buddy() ? Qt::TextShowMnemonic : 0);
        const QRect need = fm.boundingRect(QRect(0, 0, box.width(), 1 << 20), flags, label->text());
        const QString name = label->text().simplified().left(24);
        if (label->buddy() && !QKeySequence::mnemonic(label->text()).isEmpty()) {
            out << QStringLiteral("%1: a character taken for a shortcut").arg(name);
        } else if (need.width() > box.width() || need.height() > box.height()) {
            out << QStringLiteral("%1: needs %2×%3, has %4×%5")
                       .arg(name)
                       .arg(need.width())
                       .arg(need.height())
                       .arg(box.width())
                       .arg(box.height());
        } else if (QWidget* parent = label->parentWidget(); !parent->rect().contains(label->geometry())) {
            out << QStringLiteral("%1: outside its parent").arg(name);
        }
    }
    return out;
}
