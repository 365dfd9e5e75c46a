// pread at any offset: this Emscripten's fd_pread keeps only the low 32 bits
// of the offset (as a signed number), so a picture file of 2 GiB or more
// failed to read where the desktop reads it. Offsets up to 2^53 are exact.
mergeInto(LibraryManager.library, {
  fd_pread__deps: ['$SYSCALLS', '$FS'],
  fd_pread__sig: 'iiiiiii',
  fd_pread: function(fd, iov, iovcnt, offset_low, offset_high, pnum) {
    try {
      var offset = offset_high * 4294967296 + (offset_low >>> 0);
      var stream = SYSCALLS.getStreamFromFD(fd);
      var num = SYSCALLS.doReadv(stream, iov, iovcnt, offset);
      HEAP32[pnum >> 2] = num;
      return 0;
    } catch (e) {
      if (typeof FS == 'undefined' || !(e instanceof FS.ErrnoError)) throw e;
      return e.errno;
    }
  },
});
