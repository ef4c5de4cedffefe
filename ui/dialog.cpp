#include "ui/dialog.h"

namespace qv::ui {

void DataExchange::Radio(ControlId first, int& value) {
    if (save_) {
        value = window_.GetRadioGroup(first);
    } else {
        window_.SetRadioGroup(first, value);
    }
}

void Dialog::UpdateData(bool save) {
    DataExchange dx(*window_, save);
    DoDataExchange(dx);
}

bool Dialog::OnInitDialog() {
    UpdateData(false);
    return true;
}

void Dialog::OnCommand(ControlId id, Notification code) {
    if (code != Notification::Clicked) {
        return;
    }
    if (id == kResultOk) {
        OnOK();
    } else if (id == kResultCancel) {
        OnCancel();
    }
}

}  // namespace qv::ui
