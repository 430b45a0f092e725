#pragma once

#include "ui/widgets/SymbolView.h"

namespace tamb {

// The mark of an agent that holds longer because its user is away with remote control on: the
// radio-waves symbol, 9 px semibold, secondary level, with an explaining tooltip.
//
// Usage:
//     if (row.isRemote) layout->addWidget(new RemoteMark(parent));
class RemoteMark : public SymbolView {
    Q_OBJECT

public:
    explicit RemoteMark(QWidget *parent = nullptr);

    static QString helpText();
};

} // namespace tamb
