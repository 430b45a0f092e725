/*
 * A SymbolView fixed to one symbol, size, weight and colour, whose tooltip is the text helpText
 * returns.
 */
#include "ui/widgets/RemoteMark.h"

#include "ui/look/Theme.h"

namespace tamb {

RemoteMark::RemoteMark(QWidget *parent)
    : SymbolView(QStringLiteral("dot.radiowaves.left.and.right"), Theme::Metrics::remoteMarkSymbol, QFont::DemiBold,
                 Theme::secondary(), parent)
{
    setToolTip(helpText());
}

QString RemoteMark::helpText()
{
    return QStringLiteral("You're away and remote control is on: holding longer so you can reply from your phone");
}

} // namespace tamb
