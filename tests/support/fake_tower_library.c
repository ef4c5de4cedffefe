/* A device library that answers every call with a fixed value; built once
   complete and once without SLT_SetBuzEx. */
#include "device/tower_api.h"

int SLT_Open(void) {
    return 0;
}
int SLT_Close(void) {
    return 0;
}
int SLT_Reset(void) {
    return 0;
}
int SLT_SetLight(unsigned char unit, unsigned char light) {
    return unit * 100 + light;
}
#ifndef FAKE_TOWER_WITHOUT_BUZZER
int SLT_SetBuzEx(unsigned char code, unsigned char count, unsigned char pitchA,
                 unsigned char pitchB) {
    return code + count + pitchA + pitchB;
}
#endif
