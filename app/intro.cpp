// The first-run introduction: a few message boxes that welcome the user, have them choose a
// TOS image, offer a home folder for disk images (with a blank disk when it holds none) and
// offer host folders as ST hard drives. What it sets reaches the settings file through the
// normal save.
#include "app/intro.h"

#include <cstring>

#include "app/xgui.h"
#include "dialogs/diskman.h"
#include "dialogs/harddiskman.h"
#include "machine/shell_services.h"
#include "machine/tos.h"
#include "storage/floppy_image.h"
#include "storage/zip.h"
#include "support/dirsearch.h"
#include "support/portable.h"
#include "support/translate.h"
#include "toolkit/alert.h"
#include "toolkit/fileselect.h"

namespace {

// The hard-drive loop in VemraIntro stops at the manager's own limit.
const int MAX_INTRO_HARD_DRIVES = THardDiskManager::MAX_DRIVES;

// Every box of the introduction shows the ST's picture: a message box on the way (an image that
// is no TOS) leaves its own icon in the shared box.
int ask(const char *title, const char *buttons, const EasyStr &text, int def = 0) {
  alert.set_icons(&Ico64, 0, &Ico16, 14);
  // The final 1 is the answer for a box that yields none, which is the second button where there
  // are two. The title is translated here; text and buttons must already be.
  return alert.ask(XD, text, Translation(title), buttons, def, 1);
}

EasyStr buttons(const char *a, const char *b = nullptr) {
  // Joins the labels with "|". Answers are positions in that list, so Continue and Abort give 0
  // and 1.
  EasyStr s = Translation(a);
  if (b) s += EasyStr("|") + Translation(b);
  return s;
}

void drop_trailing_slash(EasyStr &s) {
  // Paths are built as folder, "/" and name, so the trailing slash goes; the root folder "/" is
  // left whole.
  if (s.Length() > 1 && s.RightChar() == '/') s = s.Lefts(s.Length() - 1);
}

EasyStr choose_folder(int corner_icon) {
  fileselect.set_corner_icon(&Ico16, corner_icon);
  EasyStr folder = fileselect.choose(XD, RunDir, "", Translation("Pick a Folder"),
                                     FSM_CHOOSE_FOLDER | FSM_CONFIRMCREATE, folder_parse_routine, "");
  // A cancelled chooser leaves the folder empty, which the callers test for.
  drop_trailing_slash(folder);
  return folder;
}

// Chooses TOS images until one loads; false when the chooser was cancelled.
bool choose_tos() {
  for (;;) {
    fileselect.set_corner_icon(&Ico16, 24);
    // The choice goes straight into ROMFile, so cancelling leaves it empty, also after a rejected
    // image.
    ROMFile = fileselect.choose(XD, RunDir, "", Translation("Select TOS Image"),
                                FSM_LOAD | FSM_LOAD_MUSTEXIST, romfile_parse_routine, ".img");
    if (ROMFile.Empty()) return false;
    if (load_TOS(ROMFile) == 0) return true;
    MessageBox(0, ROMFile + " " + Translation("is not a valid TOS"), Translation("Error Loading OS"),
               MB_ICONEXCLAMATION | MB_TASKMODAL);
  }
}

bool holds_disk_images(const EasyStr &folder) {
  DirSearch ds;
  bool found = false;
  if (ds.Find(folder + "/*.*")) {
    do {
      const char *dot = strrchr(ds.LongName, '.');
      // A folder named like an image does not count, nor does a name without a dot. The search
      // ends at the first match.
      found = !(ds.Attrib & FILE_ATTRIBUTE_DIRECTORY) && dot && ExtensionIsDisk(dot + 1);
    } while (!found && ds.Next());
  }
  ds.Close();
  return found;
}

void set_up_home_folder(const EasyStr &folder) {
  // The home folder is kept even if a later step fails; only the blank disk is then missing from
  // the drive.
  DiskMan.HomeFolder = folder;
  DiskMan.CurrentFolder = folder;
  // A folder that already has images gets no blank disk, and the drive stays as it is.
  if (holds_disk_images(folder)) return;
  EasyStr name = Translation("Blank Disk");
  EasyStr path = folder + "/" + name + ".st";
  if (!DiskMan.CreateDiskImage(path, 1440, 9, 2)) return;
  // The disk name and the history entry are set only once the drive has accepted the image, which
  // it reports with 0.
  if (FloppyDrive[0].SetDisk(path) != 0) return;
  FloppyDrive[0].DiskName = name;
  DiskMan.InsertHistoryAdd(0, name, path, "");
}

}  // namespace

// Returns 1 when the user aborts or picks no TOS, and 0 when the introduction has run to its end.
// The disk and hard-drive steps can be declined without ending it.
int VemraIntro() {
  if (ask("Welcome to Vemra", buttons("Continue", "Abort"),
          Translation("Thank you for running the Vemra Engine. We hope you will get many hours "
                      "of enjoyment from this program. Before you can start there's just a few "
                      "things to set up.")) == 1) {
    return 1;
  }
  // The answer is not used: closing this box also leads to the chooser.
  ask("TOS Image", buttons("Okay"),
      Translation("The most important file Vemra needs to run is an image of the ST operating "
                  "system TOS. If you haven't got one you cannot run Vemra. They are easily "
                  "downloadable from the internet, probably from the same place that you "
                  "downloaded Vemra. Alternatively you can get ST programs that will save out "
                  "the TOS from an ST. After clicking OK find a TOS image file and click open. "
                  "This setting, and all the other settings you are about to set, can be easily "
                  "changed at any time when running Vemra."));
  if (!choose_tos()) return 1;

  EasyStr disks =
      Translation("The next few settings regard the way Vemra emulates disks. Vemra, and all "
                  "other ST emulators, use files with the extension ST, STT, DIM or MSA on a PC "
                  "drive for its floppy disks. This is the format most things you download for "
                  "the ST will be in. If you have some of these files already then you can tell "
                  "Vemra which folder they are in. This will become your home folder and makes "
                  "it easy to switch disks in and out of drives. If you don't have any then "
                  "select a suitable folder on your PC hard disk and Vemra will create a blank "
                  "disk for you there.") +
      "\n\n" + Translation("Click cancel if you'd rather set up the home folder later.");
  if (ask("Disk Images", buttons("Okay", "Cancel"), disks) == 0) {
    EasyStr folder = choose_folder(0);
    if (folder.NotEmpty()) set_up_home_folder(folder);
  }

  EasyStr hd = Translation("Vemra can also emulate hard drives on the ST. This isn't as reliable "
                           "as disk images, but it works for most things. You can have up to 10 "
                           "hard drives, each one is mapped to a folder on your PC hard drive.");
  if (ask("Hard Drives", buttons("Yes", "No"),
          hd + "\n\n" + Translation("Would you like to select a folder to be ST hard drive C now?")) ==
      0) {
    // k counts the drives accepted and is raised only after NewDrive succeeds. After the first, k
    // is 1 and the next question names 'C' + 1, drive D.
    for (int k = 0; k < MAX_INTRO_HARD_DRIVES;) {
      EasyStr folder = choose_folder(8);
      // A cancelled chooser ends this step; drives already added stay.
      if (folder.Empty()) break;
      // The hard-drive manager keeps the drive; the settings load later in the start mounts
      // it and the settings save keeps it.
      if (!HardDiskMan.NewDrive(folder)) break;
      k++;
      // Leaves before asking about a drive past the limit.
      if (k == MAX_INTRO_HARD_DRIVES) break;
      // The letter joins the sentence before translation, so the text looked up differs for each
      // drive.
      EasyStr question = EasyStr("Would you like to select a folder to be ST hard drive ") +
                         char('C' + k) + " now?";
      // An answer other than Yes ends the loop, a failed box included.
      if (ask("Hard Drives", buttons("Yes", "No"), Translation(question), 1) != 0) break;
    }
  }

  ask("Get Ready For Vemra!", buttons("Okay"),
      Translation("Congratulations, Vemra is now ready to go. Click on the yellow play button to "
                  "start emulation. To release the PC mouse press the Pause/Break key. To stop "
                  "emulation click on the run button again or press Shift + Pause/Break.") +
          "\n\n" + Translation("Have fun!"));
  return 0;
}
