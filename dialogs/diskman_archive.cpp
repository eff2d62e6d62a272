// Taking archives apart: the disk images of an archive into the folder shown, and an
// archive without disk images as a whole into a new folder on an ST hard drive. Nothing is
// written outside the target folder: members with absolute names, with ".." in them or that
// are links are refused, an existing file is replaced only when the user agrees, and each
// member goes through a new file that is put in place only once it is whole.
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <vector>

#include "dialogs/diskman.h"
#include "machine/shell_services.h"
#include "dialogs/harddiskman.h"
#include "storage/gemdos.h"
#include "storage/zip.h"
#include "support/dirsearch.h"
#include "support/paths.h"
#include "support/portable.h"
#include "support/translate.h"
#include "toolkit/file_tree.h"

namespace {

bool member_is_link(const EasyStringListItem &member) {
  uint32_t mode = uint32_t(member.Data[1]) >> 16;
  return (mode & S_IFMT) == S_IFLNK;
}

// The member's name with "\" as "/", or "" when it is absolute or climbs with "..".
EasyStr safe_member_name(const char *name) {
  EasyStr n = name;
  for (char *p = n.c_str(); *p; p++) {
    if (*p == '\\') *p = '/';
  }
  const char *s = n;
  if (s[0] == '/' || (s[0] && s[1] == ':')) return EasyStr();
  for (const char *p = s; *p;) {
    const char *slash = strchr(p, '/');
    size_t len = slash ? size_t(slash - p) : strlen(p);
    if (len == 2 && p[0] == '.' && p[1] == '.') return EasyStr();
    if (!slash) break;
    p = slash + 1;
  }
  return n;
}

const char *file_part(const char *path) {
  const char *base = path;
  for (const char *p = path; *p; p++) {
    if (*p == '/' || *p == '\\') base = p + 1;
  }
  return base;
}

int ask(const EasyStr &text, const char *title) {
  return Alert(text, Translation(title), MB_YESNO | MB_ICONQUESTION);
}

void tell(const EasyStr &text, const char *title) { Alert(text, Translation(title), MB_ICONEXCLAMATION); }

// Member index of the archive into path, through a new file of the same folder; replace lets
// an existing entry at path give way (a link there is replaced, never followed). False, with
// nothing left behind, when the member could not be extracted whole or path was taken.
bool extract_member(const char *archive, int index, const EasyStr &path, bool replace) {
  EasyStr folder = path;
  RemoveFileNameFromPath(folder.c_str(), true);
  char temp[2000];
  if (GetTempFileName(EasyStr(folder.c_str()), "ZIP", 0, temp) == 0) return false;
  bool ok = !zippy.extract_file(archive, index, temp);
  if (ok) {
    if (replace) {
      ok = rename(temp, path) == 0;
    } else {
      ok = link(temp, path) == 0;
    }
  }
  unlink(temp);
  return ok && path_taken(path);
}

// The name of the new folder for an archive: GAME, then GAME_2, GAME_3 ... ("" when no free
// name is left).
EasyStr free_folder_name(const EasyStr &folder, EasyStr name) {
  for (int tries = 0; tries < 200; tries++) {
    if (!path_taken(folder + "/" + name)) return name;
    if (tries == 0) {
      if (name.Length() <= 6) name += "_";
      if (name.Length() <= 7) name += "2";
      name.c_str()[name.Length() - 1] = '2';
      continue;
    }
    char &last = name.c_str()[name.Length() - 1];
    if (last == '9') {
      last = 'A';
    } else if (last >= '~') {
      return EasyStr();
    } else {
      last++;
      if (last == '/' || last == '\\' || last == '.') last++;
    }
  }
  return EasyStr();
}

}  // namespace

void TDiskManager::ExtractDisks(EasyStr archive) {
  if (!enable_zip) return;
  EasyStringList list(eslNoSort);
  zippy.list_contents(archive, &list, true);
  if (list.count == 0) {
    tell(Translation("Cannot find a disk image in the ZIP file") + " " + archive, "ZIP Error");
    return;
  }
  EasyStr last;
  for (int i = 0; i < list.count; i++) {
    const char *member = list[i].String;
    const char *name = file_part(member);
    if (member_is_link(list[i]) || !name[0] || strcmp(name, ".") == 0 || strcmp(name, "..") == 0) {
      tell(EasyStr(member) + " " + Translation("is a link or has no file name and is not extracted."), "ZIP Error");
      continue;
    }
    EasyStr target = CurrentFolder + "/" + name;
    bool exists = path_taken(target);
    if (exists) {
      struct stat st;
      if (lstat(target, &st) == 0 && S_ISDIR(st.st_mode)) {
        tell(target + "\n\n" + Translation("A folder of that name is already there."), "ZIP Error");
        continue;
      }
      if (ask(EasyStr(member) + " " + Translation("already exists, do you want to overwrite it?"), "Extract Disk?") !=
          IDYES) {
        continue;
      }
    }
    if (!extract_member(archive, int(list[i].Data[0]), target, exists)) {
      tell(Translation("There was an error extracting") + " " + member + " " + Translation("from") + " " + archive,
           "ZIP Error");
      continue;
    }
    last = target;
  }
  if (last.NotEmpty()) RefreshDiskView(last);
}

EasyStr TDiskManager::UnpackArchive(EasyStr archive, EasyStr drive_folder) {
  EasyStringList list(eslNoSort);
  zippy.list_contents(archive, &list, false);
  if (list.count == 0) {
    tell(archive + " " + Translation("does not contain any files, it may be corrupt!"), "Archive Error");
    return EasyStr();
  }
  // Every member is checked before anything is written.
  std::vector<EasyStr> names;
  for (int i = 0; i < list.count; i++) {
    EasyStr n = safe_member_name(list[i].String);
    if (n.Empty() || member_is_link(list[i])) {
      tell(archive + "\n\n" + list[i].String + "\n\n" +
               Translation("This member is a link or would be written outside the folder, so nothing was extracted."),
           "Archive Error");
      return EasyStr();
    }
    names.push_back(n);
  }
  // Common top folder.
  const char *first = names[0];
  const char *sep = strchr(first, '/');
  if (sep) {
    EasyStr top = names[0].Lefts(int(sep - first) + 1);
    bool all = true;
    for (const EasyStr &n : names) all = all && strncmp(n, top, size_t(top.Length())) == 0;
    if (all) {
      for (EasyStr &n : names) n = EasyStr(n.c_str() + top.Length());
    }
  }
  EasyStr base = file_part(archive);
  if (const char *dot = strrchr(base, '.')) base = base.Lefts(int(dot - base.c_str()));
  EasyStr name = base.Lefts(8).UpperCase();
  if (name.Empty()) name = "ARCHIVE";
  name = free_folder_name(drive_folder, name);
  EasyStr folder = drive_folder + "/" + name;
  if (name.Empty() || !CreateDirectory(folder, nullptr)) {
    tell(Translation("Could not create the folder") + " " + folder, "Archive Error");
    return EasyStr();
  }
  for (int i = 0; i < list.count; i++) {
    EasyStr rest = names[size_t(i)];
    if (rest.Empty()) continue;
    EasyStr dest = folder + "/" + rest;
    bool is_folder_entry = rest.RightChar() == '/';
    // The folders on the way, made as they are reached.
    bool ok = true;
    for (char *p = dest.c_str() + folder.Length() + 1; *p && ok; p++) {
      if (*p != '/') continue;
      *p = 0;
      struct stat st;
      if (lstat(dest, &st) != 0) {
        ok = mkdir(dest, 0777) == 0;
      } else {
        ok = S_ISDIR(st.st_mode);
      }
      *p = '/';
    }
    if (ok && !is_folder_entry) {
      bool exists = path_taken(dest);
      if (exists && ask(dest + " " + Translation("already exists, do you want to overwrite it?"), "Extract Contents?") != IDYES) {
        continue;
      }
      ok = extract_member(archive, int(list[i].Data[0]), dest, exists);
    }
    if (!ok) {
      // A broken archive leaves no half-extracted folder behind.
      remove_tree(folder);
      tell(Translation("Could not extract files, this archive may be corrupt!") + "\n\n" + zippy.last_error,
           "Archive Error");
      return EasyStr();
    }
  }
  return folder;
}

void TDiskManager::ExtractArchiveToSTHardDrive(EasyStr archive) {
  EasyStr question = archive + ": " + Translation("Vemra doesn't recognise any disk images.") + "\n\n" +
                     Translation("Would you like to extract the contents of this archive to an ST hard drive?");
  if (ask(question, "Extract Contents?") != IDYES) return;
  char letter = 0;
  EasyStr drive_folder;
  for (int d = 2; d < 26 && !letter; d++) {
    if (mount_flag[d]) {
      letter = char('A' + d);
      drive_folder = mount_path[d];
    }
  }
  if (!letter) {
    drive_folder = WriteDir + "/" + "st_c";
    CreateDirectory(drive_folder, nullptr);
    if (!HardDiskMan.NewDrive(drive_folder)) {
      tell(Translation("Could not create a new hard drive."), "Archive Error");
      return;
    }
    HardDiskMan.update_mount();
    letter = 'C';
  }
  EasyStr folder = UnpackArchive(archive, drive_folder);
  if (folder.Empty()) return;
  DirSearch ds;
  EasyStr short_name = ds.Find(folder) ? ds.ShortName : EasyStr(file_part(folder));
  ds.Close();
  EasyStr report = Translation("Files successfully extracted to:") + "\n\n" + Translation("PC folder") + ": " + folder +
                   "\n" + Translation("ST folder") + ": " + EasyStr(letter) + ":\\" + short_name + "\n" +
                   Translation("Would you like to run Vemra and go to the GEM desktop now?");
  if (ask(report, "Files Extracted") == IDYES) PerformInsertAction(2, "", "", "");
}
