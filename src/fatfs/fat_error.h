#ifndef STARTWRIGHT_FATFS_FAT_ERROR_H_
#define STARTWRIGHT_FATFS_FAT_ERROR_H_

namespace fatfs {

// Why a FAT operation did nothing, or stopped.
enum class FatError {
  kNone,
  kIo,          // the image could not be read or written: the block file says why
  kDamaged,     // the structures the operation needs are not what FAT allows
  kNoRoom,      // no free cluster is left
  kRootFull,    // no free entry is left in the root folder
  kNameTaken,   // an entry stands at the name already
  kNotFound,    // nothing stands at the name
  kNotAFile,    // a folder or the volume label stands at the name
  kBadName,     // not a DOS name, or a name in a folder below the root
  kReadOnly,    // the file is read-only
  kTooLarge,    // past the largest size a FAT file can have
  kLostClusters,  // clusters are marked in use that no entry reaches
  kNotTwins,      // the two entries are not two names of one file
};

}  // namespace fatfs

#endif  // STARTWRIGHT_FATFS_FAT_ERROR_H_
