// The exported C interface. Nothing may escape into a C caller, so each entry
// point turns any exception into a plain failure code.
#include "device/tower_api.h"

#include "devlib/tower_session.h"

namespace {

using qv::devlib::Result;

template <typename Call>
int Guarded(Call&& call) noexcept {
    try {
        return qv::ToInt(call());
    } catch (...) {
        return qv::ToInt(Result::Failed);
    }
}

qv::link::Request Request(qv::link::Opcode opcode, unsigned char a0 = 0, unsigned char a1 = 0,
                          unsigned char a2 = 0, unsigned char a3 = 0) {
    return qv::link::Request{opcode, {a0, a1, a2, a3}};
}

}  // namespace

extern "C" {

int SLT_Open(void) {
    return Guarded([] { return qv::devlib::Session().Open(); });
}

int SLT_Close(void) {
    return Guarded([] { return qv::devlib::Session().Close(); });
}

int SLT_Reset(void) {
    return Guarded([] { return qv::devlib::Session().Command(Request(qv::link::Opcode::Reset)); });
}

int SLT_SetLight(unsigned char unit, unsigned char light) {
    return Guarded([=] {
        return qv::devlib::Session().Command(Request(qv::link::Opcode::SetLight, unit, light));
    });
}

int SLT_SetBuzEx(unsigned char code, unsigned char count, unsigned char pitchA,
                 unsigned char pitchB) {
    return Guarded([=] {
        return qv::devlib::Session().Command(
            Request(qv::link::Opcode::SetBuzzer, code, count, pitchA, pitchB));
    });
}

}  // extern "C"
