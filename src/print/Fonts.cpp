#include "Fonts.h"

#include <QFont>
#include <QGuiApplication>

using namespace Qt::StringLiterals;

void installFontSubstitutes()
{
#ifdef Q_OS_WIN
    // A Windows set to another language lists the Chinese fonts by their English names.
    QFont::insertSubstitutions(u"宋体"_s, { u"SimSun"_s, u"NSimSun"_s });
    QFont::insertSubstitutions(u"黑体"_s, { u"SimHei"_s });
    // Every window is drawn in 宋体, as on the office PCs the forms were laid out on.
    QFont font(u"宋体"_s, 9);
    font.setStyleHint(QFont::AnyStyle, QFont::PreferMatch);
    QGuiApplication::setFont(font);
#else
    QFont::insertSubstitution(u"宋体"_s, u"AR PL UMing CN"_s);
    QFont::insertSubstitution(u"黑体"_s, u"WenQuanYi Zen Hei"_s);
#endif
}
