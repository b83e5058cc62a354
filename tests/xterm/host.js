// xterm.js, the emulator inside VS Code's terminal, run headless for the tests. The test harness
// holds the pseudo-terminal and speaks to this process in lines on its standard input and output,
// bytes written as hex so that any byte passes:
//
//   in:  w <hex>            bytes the program wrote, for the terminal to draw
//        r <cols> <rows>    resize the terminal; answered "r" once done
//        p <hex>            paste this text, as xterm.js pastes (bracketed where the program
//                           asked for it)
//        s                  answered, once everything written before it is drawn, with
//                           "s <cursor x> <cursor y> <first visible line> <lines> <bracketed
//                           paste on: 0 or 1>" and then
//                           that many lines, each "l <hex> <style>" (every line of the history and
//                           the screen, trailing blanks trimmed, "+" after "l" where the line
//                           continues the one above it as a wrap; the style is its first cell's
//                           colour, "d" for the default or "p<n>" for palette colour n, then
//                           "+dim" where it is dim)
//   out: k <hex>            bytes the terminal sends to the program (its answers to questions)
//
// Started as: node host.js <cols> <rows> <unicode version: 6 or 11>
'use strict';

const path = require('path');
const readline = require('readline');
const modules = process.env.TIJIAO_XTERM_MODULES || path.join(__dirname, 'node_modules');
const { Terminal } = require(path.join(modules, '@xterm/headless'));

const [cols, rows, unicode] = process.argv.slice(2).map(Number);
const term = new Terminal({ cols, rows, scrollback: 1000, allowProposedApi: true });
if (unicode === 11) {
  // What VS Code loads by default (terminal.integrated.unicodeVersion "11").
  const { Unicode11Addon } = require(path.join(modules, '@xterm/addon-unicode11'));
  term.loadAddon(new Unicode11Addon());
  term.unicode.activeVersion = '11';
}

const send = (line) => process.stdout.write(line + '\n');
const hex = (bytes) => Buffer.from(bytes).toString('hex');
term.onData((data) => send('k ' + hex(Buffer.from(data, 'utf8'))));
term.onBinary((data) => send('k ' + hex(Buffer.from(data, 'latin1'))));

function snapshot() {
  const buffer = term.buffer.active;
  const lines = [];
  for (let y = 0; y < buffer.length; ++y) {
    const line = buffer.getLine(y);
    const cell = line.getCell(0);
    let style = 'd';
    if (cell) {
      style = cell.isFgPalette() ? 'p' + cell.getFgColor() : cell.isFgDefault() ? 'd' : 'r';
      if (cell.isDim()) style += '+dim';
    }
    const text = hex(Buffer.from(line.translateToString(true)));
    lines.push('l' + (line.isWrapped ? '+' : ' ') + text + ' ' + style);
  }
  const paste = term.modes.bracketedPasteMode ? 1 : 0;
  send(`s ${buffer.cursorX} ${buffer.cursorY} ${buffer.viewportY} ${lines.length} ${paste}`);
  for (const line of lines) send(line);
}

const input = readline.createInterface({ input: process.stdin });
input.on('line', (line) => {
  const [op, a, b] = line.split(' ');
  if (op === 'w') {
    term.write(Buffer.from(a || '', 'hex'));
  } else if (op === 'r') {
    // In order with what was written before, as a terminal takes a resize between two reads.
    term.write('', () => {
      term.resize(Number(a), Number(b));
      send('r');
    });
  } else if (op === 'p') {
    // As xterm.js's own paste: line ends as Enter sends them, and the markers where asked for.
    let text = Buffer.from(a || '', 'hex').toString('utf8').replace(/\r?\n/g, '\r');
    if (term.modes.bracketedPasteMode) text = '\x1b[200~' + text + '\x1b[201~';
    term.input(text, true);
  } else if (op === 's') {
    term.write('', snapshot);
  }
});
input.on('close', () => term.write('', () => process.exit(0)));
