/* The floor for qvusb-ctl's start-up: the least a program can do to make
   SLT_Open, SLT_SetLight(10, 2), SLT_Close through the device library bound
   by name. */
#include <dlfcn.h>
#include <stdio.h>

int main(void) {
    void* library = dlopen("libUSB_ZEM_Tower.so", RTLD_NOW | RTLD_LOCAL);
    if (library == NULL) {
        fprintf(stderr, "ctl_floor: %s\n", dlerror());
        return 1;
    }
    int (*open)(void) = (int (*)(void))dlsym(library, "SLT_Open");
    int (*set_light)(unsigned char, unsigned char) =
        (int (*)(unsigned char, unsigned char))dlsym(library, "SLT_SetLight");
    int (*close)(void) = (int (*)(void))dlsym(library, "SLT_Close");
    if (open == NULL || set_light == NULL || close == NULL) {
        fprintf(stderr, "ctl_floor: %s\n", dlerror());
        return 1;
    }
    int status = 1;
    if (open() == 0) {
        status = set_light(10, 2) < 0;
        close();
    }
    dlclose(library);
    return status;
}
