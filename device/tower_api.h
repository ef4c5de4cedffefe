// The device library's C interface: five functions exported by
// libUSB_ZEM_Tower.so. Every argument is one byte; every result is an int,
// negative on failure.
#pragma once

#ifdef __cplusplus
extern "C" {
#endif

#if defined(__GNUC__)
#define SLT_API __attribute__((visibility("default")))
#else
#define SLT_API
#endif

// 0 when connected; -1 no device ("Undetected"); -2 device in use ("Busy");
// any other negative number for other failures.
SLT_API int SLT_Open(void);
SLT_API int SLT_Close(void);
// Switches every unit and the buzzer off.
SLT_API int SLT_Reset(void);
// unit: 10..14 (red, yellow, green, blue, clear); light: 0 off, 1 steady, 2..5 patterns.
SLT_API int SLT_SetLight(unsigned char unit, unsigned char light);
// code: 0 stop, 1 continuous, 2..5 patterns; count 0 sounds until stopped;
// pitches 20 off, 21..33 semitones from 1760 Hz, 59 the device's default.
SLT_API int SLT_SetBuzEx(unsigned char code, unsigned char count, unsigned char pitchA,
                         unsigned char pitchB);

#ifdef __cplusplus
}
#endif

// The name the program binds at start-up through the ordinary loader search.
#define SLT_LIBRARY_NAME "libUSB_ZEM_Tower.so"
