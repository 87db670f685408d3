#include "app/PelvoxApp.h"

wxIMPLEMENT_APP(PelvoxApp);
