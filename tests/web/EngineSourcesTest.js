// The web engine is built from the player's own engine files, not copies: every file
// the WebAssembly build compiles is a source of the native engine libraries or the
// web interface's own (web/engine), and every source of those libraries is compiled.
//
// node EngineSourcesTest.js ENGINE_SOURCES_TXT WEB_COMPILE_COMMANDS_JSON SOURCE_DIR
'use strict';
const fs = require('fs');
const path = require('path');

const [listFile, commandsFile, sourceDir] = process.argv.slice(2).map((a) => a && path.resolve(a));
if (!sourceDir) {
  console.error('usage: node EngineSourcesTest.js ENGINE_SOURCES_TXT WEB_COMPILE_COMMANDS_JSON SOURCE_DIR');
  process.exit(2);
}
const real = (file) => fs.realpathSync(file);
const native = new Set(fs.readFileSync(listFile, 'utf8').split('\n').filter(Boolean).map(real));
const compiled = new Set(JSON.parse(fs.readFileSync(commandsFile, 'utf8')).map((c) => real(path.resolve(c.directory, c.file))));
const webOwn = real(path.join(sourceDir, 'web', 'engine')) + path.sep;

const failures = [];
if (native.size === 0) failures.push(`${listFile} names no engine source`);
for (const file of native)
  if (!compiled.has(file)) failures.push(`the player's engine source ${file} is not compiled into the web engine`);
for (const file of compiled)
  if (!native.has(file) && !file.startsWith(webOwn))
    failures.push(`the web engine compiles ${file}, which is not one of the player's engine sources`);
// The interface's own files are no second copy of an engine file under the same name.
const nativeNames = new Set([...native].map((f) => path.basename(f)));
for (const file of compiled)
  if (file.startsWith(webOwn) && nativeNames.has(path.basename(file)))
    failures.push(`${file} has the name of one of the player's engine sources: a copy?`);

for (const f of failures) console.error(`FAIL ${f}`);
if (failures.length) process.exit(1);
console.log(`the web engine compiles the player's ${native.size} engine sources and ${compiled.size - native.size} of its own`);
