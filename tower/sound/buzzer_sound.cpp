#include "tower/sound/buzzer_sound.h"

#include <cstdio>

#include "tower/server/tower_server.h"

namespace qv::tower {

BuzzerSound::BuzzerSound(TowerServer& server, std::unique_ptr<SoundOutput> output)
    : server_(server), output_(std::move(output)) {
    output_->Play(server_.State().Buzzer());
    connect(&server_, &TowerServer::BuzzerCommanded, this, &BuzzerSound::OnBuzzerCommanded);
    connect(output_.get(), &SoundOutput::Unavailable, this, &BuzzerSound::OnUnavailable);
}

void BuzzerSound::SetMuted(bool muted) {
    output_->SetMuted(muted);
}

// A buzzer command (or a reset) starts its pattern afresh even when the
// setting stays the same. Nothing else concerns the sound: not a light, nor
// a counted pattern that ran out on the server's clock, which the output
// ends on its own, exactly after its last cycle.
void BuzzerSound::OnBuzzerCommanded() {
    output_->Play(server_.State().Buzzer());
}

void BuzzerSound::OnUnavailable(const QString& why) {
    if (!problem_.isEmpty()) {
        return;
    }
    problem_ = why;
    std::fprintf(stderr, "qvusb-virtual-tower: %s; the buzzer is shown but not heard\n",
                 qPrintable(why));
    emit ProblemChanged(problem_);
}

}  // namespace qv::tower
