#pragma once

#include "fakes/FakeUrlOpener.h"
#include "platform/ProgramLauncher.h"

#include <vector>

namespace tamb {

// Remembers the commands it was asked to start and reports `outcome` for each.
class FakeProgramLauncher : public ProgramLauncher {
public:
    std::vector<QStringList> launched;
    OpenOutcome outcome = OpenOutcome::handedOver;

    void launch(const QStringList &command, QObject *context, OpenDone done) override
    {
        launched.push_back(command);
        tellLater(context, std::move(done), outcome);
    }
};

} // namespace tamb
