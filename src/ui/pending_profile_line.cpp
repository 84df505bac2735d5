#include "ui/pending_profile_line.h"

#include "ui/windows1252.h"

namespace brisko {

namespace {

// The margin above the list, as wide as the list.
const QRect kAboveTheList(16, 1, 233, 14);

QString LineText(const QString& name) {
    return QStringLiteral("Brisko applies \"%1\" when Eudora ends").arg(name);
}

}  // namespace

PendingProfileLine::PendingProfileLine(QWidget* window) : QLabel(window) {
    setObjectName(QStringLiteral("PendingProfileLine"));
    setGeometry(kAboveTheList);
    setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    hide();
}

void PendingProfileLine::Show(const std::optional<std::string>& profile) {
    if (!profile) {
        hide();
        clear();
        setToolTip(QString());
        return;
    }
    // A name too long for the line loses its middle; the whole line is the tooltip and
    // what a screen reader says.
    const QString name = FromWindows1252(*profile);
    const QString whole = LineText(name);
    const int room = width() - fontMetrics().horizontalAdvance(LineText(QString()));
    const QString shown = fontMetrics().elidedText(name, Qt::ElideMiddle, room);
    setText(LineText(shown));
    setToolTip(shown != name ? whole : QString());
    setAccessibleName(whole);
    show();
}

}  // namespace brisko
