// Data files: the real record files (KA2, FR2, ZF2, CAL, KCF), the text files
// (KAV, FRD, ZMA, ZFR) and the microphone file (DAT), as codecs on bytes and
// text, with the few calls that move a decoded file into the blocks and
// settings (the codecs draw and ask nothing: a failed decode returns the notice
// to show and changes nothing); the file dialogs; and the load and save
// commands that tie them to the menus.
#pragma once

#include "files/codec.h"
#include "files/commands.h"
#include "files/config_file.h"
#include "files/dialogs.h"
#include "files/file_io.h"
#include "files/mic_file.h"
#include "files/record_file.h"
#include "files/response_file.h"
#include "files/stored_settings.h"
#include "files/text_files.h"
#include "files/time_file.h"
