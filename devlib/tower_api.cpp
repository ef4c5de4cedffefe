// The exported C interface. Nothing may escape into a C caller, so each entry
// point turns any exception into a plain failure code.
#include "device/tower_api.h"

#include "devlib/tower_session.h"

namespace {

using qv::devlib::Result;

template <typename Call>
int guarded(Call&& call) noexcept {
    try {
        return qv::toInt(call());
    } catch (...) {
        return qv::toInt(Result::Failed);
    }
}

qv::link::Request request(qv::link::Opcode opcode, unsigned char a0 = 0, unsigned char a1 = 0,
                          unsigned char a2 = 0, unsigned char a3 = 0) {
    return qv::link::Request{opcode, {a0, a1, a2, a3}};
}

}  // namespace

extern "C" {

int SLT_Open(void) {
    return guarded([] { return qv::devlib::session().open(); });
}

int SLT_Close(void) {
    return guarded([] { return qv::devlib::session().close(); });
}

int SLT_Reset(void) {
    return guarded([] { return qv::devlib::session().command(request(qv::link::Opcode::Reset)); });
}

int SLT_SetLight(unsigned char unit, unsigned char light) {
    return guarded([=] {
        return qv::devlib::session().command(request(qv::link::Opcode::SetLight, unit, light));
    });
}

int SLT_SetBuzEx(unsigned char code, unsigned char count, unsigned char pitchA,
                 unsigned char pitchB) {
    return guarded([=] {
        return qv::devlib::session().command(
            request(qv::link::Opcode::SetBuzzer, code, count, pitchA, pitchB));
    });
}

}  // extern "C"
