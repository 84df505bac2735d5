#include "ui/appearance.h"

#include <QApplication>
#include <QFont>
#include <QFontDatabase>
#include <QProxyStyle>
#include <QStyleFactory>

#include "ui/pictures.h"

namespace brisko {

namespace {

// The classic Windows look, with dialog buttons kept in Windows order ("OK" before
// "Cancel") whatever the desktop's own convention.
class BriskoStyle : public QProxyStyle {
public:
    BriskoStyle() : QProxyStyle(QStyleFactory::create(QStringLiteral("Windows"))) {}

    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returnData) const override {
        if (hint == SH_DialogButtonLayout)
            return 0;  // QDialogButtonBox::WinLayout
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }

    int pixelMetric(PixelMetric metric, const QStyleOption* option,
                    const QWidget* widget) const override {
        // A pressed picture button draws its picture one pixel right and one down.
        if (metric == PM_ButtonShiftHorizontal || metric == PM_ButtonShiftVertical)
            return 1;
        return QProxyStyle::pixelMetric(metric, option, widget);
    }
};

}  // namespace

void SetUpAppearance(QApplication& app) {
    // applicationName, not applicationDisplayName: Qt appends a display name to every
    // window title, and the main window's caption must stay exactly its own.
    QApplication::setApplicationName(QString::fromLatin1(kApplicationTitle));
    QApplication::setWindowIcon(ApplicationIcon());

    // The window was designed for fonts that Linux desktops lack; Liberation Sans has the
    // metrics of Arial and draws closest to them.
    const QString nearest = QStringLiteral("Liberation Sans");
    QFont::insertSubstitution(QStringLiteral("MS Sans Serif"), nearest);
    QFont::insertSubstitution(QStringLiteral("Arial Rounded MT Bold"), nearest);
    QFont::insertSubstitution(QStringLiteral("Arial"), nearest);

    app.setStyle(new BriskoStyle);
}

QString InstalledFamily(const char* design) {
    const QString family = QString::fromLatin1(design);
    const QStringList installed = QFontDatabase::families();
    // The installed spelling: Qt keeps its substitutions in lower case.
    auto installedAs = [&installed](const QString& name) {
        for (const QString& candidate : installed)
            if (candidate.compare(name, Qt::CaseInsensitive) == 0)
                return candidate;
        return QString();
    };
    if (!installedAs(family).isEmpty())
        return family;
    for (const QString& substitute : QFont::substitutes(family))
        if (const QString found = installedAs(substitute); !found.isEmpty())
            return found;
    return family;
}

}  // namespace brisko
