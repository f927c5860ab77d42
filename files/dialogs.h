// The file dialogs: the directory listing, the retrieve prompt, the save-name
// dialog and the data path, with the names they offer as defaults.
//
// The user never types an extension: every operation appends its own. The
// data path goes in front of every name without a drive letter.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace files {

// The names the dialogs keep. The current file name (the default of the save
// dialog and of the time, frequency and impedance prompts) is the data name
// the status line shows, display::view.data_name.
struct FileNames {
  std::string data_path;  // empty (current directory) or ending in a separator
  std::string full_name;  // the last full name built by full_name
  std::string calibration = "STANDARD";
  std::string configuration = "STANDARD";
  std::string mic_entered = "MIC";  // the Micdat prompt's default
  std::string mic_in_use = "NONE";
};
extern FileNames names;
// The names the configuration stores: the Micdat prompt's default, the
// calibration file and the microphone file in use ("NONE" when empty).
void set_stored_names(std::string mic_entered, std::string calibration, std::string mic_in_use);

// The names of the last listing, by screen place, for the file-name entry.
inline constexpr int kListColumns = 8;
inline constexpr int kListRows = 27;
struct ListedNames {
  std::string name[kListRows][kListColumns];
};
extern ListedNames listed_names;

// The listing as the file-name entry walks and clicks it (the console's
// directory highlight): the highlight moved by columns and rows, the name
// under a click, the highlight forgotten.
std::string move_listing_highlight(int columns, int rows);
std::optional<std::string> pick_listed_name(int x, int y);
void forget_listing_highlight();

void list_directory(std::string_view extension, bool wait);
// The data path and the base name (the base alone when it holds a drive
// letter), cut to 78 characters; kept in names.full_name and returned.
std::string full_name(std::string_view base);

// True when the save was cancelled or the file cannot be created; otherwise
// names.full_name is the file to write (it is not touched until the save
// writes it whole). A bitmap's title says COLOR, or B&W for a black-and-white one.
bool ask_save_name(std::string_view extension, bool colour_bitmap = true);
void edit_title_for_save();
void change_data_path();

// The retrieve prompt: listing, question, full name, "READING", the search.
enum class Retrieve { found, cancelled, missing };
// `question` is the start of the prompt ("What freqfile to get? ("); the data
// path and "?.EXT assumed): " follow. An accepted name replaces `base`.
// missing: "can't find " + the full name was shown. The listing shows
// `listing` when given (the calibration list is of "*.cal"), else `extension`.
Retrieve retrieve_prompt(std::string_view question, std::string_view extension, std::string& base,
                         std::string_view listing = {});

// Sets the data path aside (empty) while a configuration or microphone file is
// named, and gives it back when it goes out of scope.
class DataPathAside {
 public:
  DataPathAside();
  ~DataPathAside();
  DataPathAside(const DataPathAside&) = delete;
  DataPathAside& operator=(const DataPathAside&) = delete;

 private:
  std::string saved_;
};

}  // namespace files
