// Loads the joined runtime into node for unit tests: the same module texts the page
// carries, evaluated in this realm (so values compare with deepStrictEqual), with the
// browser's DOMParser replaced by a stub the test provides. Nothing starts: the tail
// returns the named functions instead of starting the runtime.
import vm from 'node:vm';
import { joinRuntimeBody } from '../../../../dc-runtime/modules.mjs';

const EXPORTS = [
  'resolve', 'compileAttr', 'cssToObj', 'encodeCase', 'dcNameFromPath', 'parseDataProps',
  'parseDcText', 'splitBindings', 'propNameOf',
];

export function loadRuntime({ DOMParser = undefined } = {}) {
  const body = joinRuntimeBody(`return { ${EXPORTS.join(', ')} };`);
  const factory = vm.runInThisContext(`(function (DOMParser) {\n${body}})`, { filename: 'dc-runtime.joined.js' });
  return factory(DOMParser);
}
