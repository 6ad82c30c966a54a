// The data folder's files kept in IndexedDB: one record a file, keyed by its
// name, in a database of the site's own. Every answer comes within a time
// limit: a browser that neither completes nor refuses counts as refusing.
'use strict';
(() => {
const kFiles = 'files';

function withinTime(promise, ms, what) {
  let timer;
  const late = new Promise((_, reject) => {
    timer = setTimeout(() => reject(new Error(`${what}: no answer within ${ms} ms`)), ms);
  });
  return Promise.race([promise, late]).finally(() => clearTimeout(timer));
}

window.SaveStore = class SaveStore {
  // The store of the database `name`, or null where the browser keeps nothing
  // (no IndexedDB, a private mode, storage turned off).
  static async open(name, timeoutMs = 5000) {
    try {
      const db = await SaveStore.openDatabase(name, timeoutMs);
      return new SaveStore(name, db, timeoutMs);
    } catch (error) {
      console.warn(`kestrel: no storage here (${error})`);
      return null;
    }
  }

  static openDatabase(name, timeoutMs) {
    return withinTime(new Promise((resolve, reject) => {
      if (!window.indexedDB) throw new Error('this browser has no IndexedDB');
      const request = indexedDB.open(name, 1);
      request.onupgradeneeded = () => request.result.createObjectStore(kFiles);
      request.onsuccess = () => resolve(request.result);
      request.onerror = () => reject(request.error);
    }), timeoutMs, 'opening the saved game');
  }

  constructor(name, db, timeoutMs) {
    this.name = name;
    this.timeoutMs = timeoutMs;
    this.use(db);
  }

  use(db) {
    this.db = db;
    // The browser may close the connection (storage cleared); the next write opens another.
    db.onclose = () => { if (this.db === db) this.db = null; };
    db.onversionchange = () => { db.close(); if (this.db === db) this.db = null; };
  }

  // Every file kept: a Map from name to bytes.
  readAll() {
    return this.transaction('readonly', 'reading the saved game', (store, files) => {
      const cursor = store.openCursor();
      cursor.onsuccess = () => {
        const at = cursor.result;
        if (!at) return;
        files.set(at.key, new Uint8Array(at.value));
        at.continue();
      };
    }, new Map());
  }

  // Writes `files` ([name, bytes] pairs) in one transaction, begun at once
  // (a page being hidden may not get another turn). Fulfilled once the
  // browser has written them; rejected when it refuses, aborts or does not
  // answer in time.
  write(files) {
    const put = (store) => { for (const [name, bytes] of files) store.put(bytes, name); };
    if (this.db) return this.transaction('readwrite', 'saving the game', put);
    return SaveStore.openDatabase(this.name, this.timeoutMs).then((db) => {
      this.use(db);
      return this.transaction('readwrite', 'saving the game', put);
    });
  }

  transaction(mode, what, fill, result) {
    return withinTime(new Promise((resolve, reject) => {
      // Durable: complete means on the disk, so that a closed tab keeps the save.
      const tx = this.db.transaction(kFiles, mode, { durability: 'strict' });
      tx.oncomplete = () => resolve(result);
      tx.onabort = () => reject(tx.error || new DOMException(`${what} was aborted`, 'AbortError'));
      fill(tx.objectStore(kFiles), result);
      if (mode === 'readwrite' && tx.commit) tx.commit();
    }), this.timeoutMs, what);
  }
};

})();
