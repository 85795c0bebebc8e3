#include "register/RegisterWindow.h"

#include <QGroupBox>

void RegisterWindow::DeleteParticipant() {}

void RegisterWindow::BatchUploadPhotos() {}

void RegisterWindow::HideUploadPanel() {
    uploadPanel_->hide();
}
