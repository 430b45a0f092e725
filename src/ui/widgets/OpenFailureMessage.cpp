/*
 * Builds the wording shown when something the user asked to open could not be opened, one text per
 * target with the location on its own line, and shows it in an information box that does not block
 * the caller.
 */
#include "ui/widgets/OpenFailureMessage.h"

#include <QMessageBox>

namespace tamb {

QString openFailureText(OpenTarget target, const QString &where)
{
    switch (target) {
    case OpenTarget::eventLog: return QStringLiteral("No application could open the event log. It is at:\n") + where;
    case OpenTarget::config: return QStringLiteral("No application could open config.json. It is at:\n") + where;
    case OpenTarget::powerSettings: return QStringLiteral("The power settings could not be opened with:\n") + where;
    case OpenTarget::vekSettings: return QStringLiteral("No application could open Vek's settings at:\n") + where;
    }
    // Reached only for a value outside the enum's named ones; the location alone is still useful.
    return where;
}

void showOpenFailure(OpenTarget target, const QString &where, QWidget *parent)
{
    auto *message = new QMessageBox(QMessageBox::Information, QStringLiteral("tamb"), openFailureText(target, where),
                                    QMessageBox::Ok, parent);
    // The box deletes itself when closed and is shown with show() rather than exec(), so the
    // caller neither waits nor keeps a pointer.
    message->setAttribute(Qt::WA_DeleteOnClose);
    message->setTextInteractionFlags(Qt::TextSelectableByMouse);
    message->setObjectName(QString::fromLatin1(openFailureObjectName));
    message->show();
}

} // namespace tamb
