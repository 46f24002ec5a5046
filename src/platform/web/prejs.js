// Runs before the program starts: the persistent save folder and the
// environment the platform layer reads.
//
// The player's folder (settings file and savegame.lua) lives under /save, an
// IndexedDB-backed file system. It is read back before main() runs, and
// written to IndexedDB after every file that was open for writing under /save
// is closed (the settings file is written to a temporary name and renamed,
// so renames trigger a write as well).
Module['preRun'] = Module['preRun'] || [];
Module['preRun'].push(function () {
  ENV['SDL_VIDEODRIVER'] = 'emscripten';
  ENV['XDG_CONFIG_HOME'] = '/save';
  ENV['XDG_RUNTIME_DIR'] = '/tmp';
  FS.mkdir('/save');
  FS.mount(IDBFS, {}, '/save');

  var syncing = false;
  var again = false;
  function store() {
    if (syncing) {
      again = true;
      return;
    }
    syncing = true;
    FS.syncfs(false, function (error) {
      syncing = false;
      if (error) console.warn('tarrowind: saving to IndexedDB failed: ' + error);
      else Module['savedWrites'] = (Module['savedWrites'] || 0) + 1;
      if (again) {
        again = false;
        store();
      }
    });
  }
  var pending = false;
  function storeSoon() {
    if (pending) return;
    pending = true;
    // After the C call that closed or renamed the file has returned, so a
    // write-then-rename pair is stored as one.
    setTimeout(function () {
      pending = false;
      store();
    }, 0);
  }
  var underSave = function (path) { return typeof path === 'string' && path.indexOf('/save/') === 0; };
  var close = FS.close;
  FS.close = function (stream) {
    var wrote = stream && underSave(stream.path) && (stream.flags & 3) !== 0;
    var result = close.apply(this, arguments);
    if (wrote) storeSoon();
    return result;
  };
  var rename = FS.rename;
  FS.rename = function (from, to) {
    var result = rename.apply(this, arguments);
    if (underSave(from) || underSave(to)) storeSoon();
    return result;
  };
  var unlink = FS.unlink;
  FS.unlink = function (path) {
    var result = unlink.apply(this, arguments);
    if (underSave(path)) storeSoon();
    return result;
  };

  addRunDependency('tarrowind-save');
  FS.syncfs(true, function (error) {
    if (error) console.warn('tarrowind: reading the save folder failed: ' + error);
    removeRunDependency('tarrowind-save');
  });
});
