import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
  BLACKOUT, PING, allLine, bulkLine, frameLengthLine, isBarrier, plainValue, readBulkLine, readReply, setChannelLine,
} from '../../js/link/bridge-lines.js';

test('each command is built as the bridge reads it', () => {
  const cases = [
    [PING, '?'],
    [BLACKOUT, 'X'],
    [frameLengthLine(64), 'Z64'],
    [frameLengthLine(512), 'Z512'],
    [bulkLine(1, [128, 128, 15, 0, 255, 255, 0, 0, 0]), 'B1:128,128,15,0,255,255,0,0,0'],
    [bulkLine(512, [7]), 'B512:7'],
    [setChannelLine(5, 15), 'C5:15'],
    [setChannelLine(20, 0), 'C20:0'],
    [allLine(255), 'A255'],
  ];
  for (const [built, want] of cases) assert.equal(built, want);
});

test('a bulk line is read back into its start and values; anything else is not a bulk line', () => {
  const cases = [
    ['B1:128,0,255', { key: '1', start: 1, values: ['128', '0', '255'] }],
    ['B001:0,2', { key: '001', start: 1, values: ['0', '2'] }],
    ['B2:2,,4', { key: '2', start: 2, values: ['2', '', '4'] }],
    ['B1:', { key: '1', start: 1, values: [''] }],
    ['Bogus', null],
    ['B:1,2', null],
    ['B+1:5', null],
    ['B-1:5', null],
    ['b1:5', null],
    ['C5:15', null],
    ['X', null],
    ['', null],
  ];
  for (const [line, want] of cases) assert.deepEqual(readBulkLine(line), want, line);
  assert.deepEqual(readBulkLine(bulkLine(10, [1, 2])), { key: '10', start: 10, values: ['1', '2'] }, 'round trip');
});

test('every line but one starting with B is a barrier', () => {
  const cases = [['B1:5', false], ['Bogus', false], ['X', true], ['Z18', true], ['?', true], ['A255', true],
    ['C5:0', true], ['b1:5', true]];
  for (const [line, want] of cases) assert.equal(isBarrier(line), want, line);
});

test('a value counts as plain only as 0-255 in at most three digits', () => {
  const cases = [['0', 0], ['255', 255], ['007', 7], ['256', undefined], ['', undefined], ['-1', undefined],
    ['2.5', undefined], ['+5', undefined], ['1000', undefined], [' 5', undefined]];
  for (const [text, want] of cases) assert.equal(plainValue(text), want, JSON.stringify(text));
});

test('each reply line means what the page does with it', () => {
  const cases = [
    ['bridge ready', { kind: 'ready', max: null }],
    ['BRIDGE READY', { kind: 'ready', max: null }],
    ['>> Ravelle bridge Ready (fw 3) max=300 <<', { kind: 'ready', max: null }],
    ['ID Ravelle-DMX-bridge frame=64 max=512', { kind: 'identity', frame: 64, max: 512 }],
    ['ID Ravelle-DMX-bridge frame=18 max=128', { kind: 'identity', frame: 18, max: 128 }],
    ['ID Ravelle-DMX-bridge frame=64 max=0', { kind: 'identity', frame: 64, max: null }],
    // Malformed identity lines: still read for "max=" where max starts a word.
    ['ID Ravelle-DMX-bridge frame= max=300', { kind: 'ceiling', max: 300 }],
    ['ID Ravelle-DMX-bridge max=300', { kind: 'ceiling', max: 300 }],
    ['ID Ravelle-DMX-bridge frame=64 max=', { kind: 'other', max: null }],
    ['ID Ravelle-DMX-bridge frame=64 xmax=300', { kind: 'other', max: null }],
    ['(max=300)', { kind: 'ceiling', max: 300 }],
    ['limits: max=300', { kind: 'ceiling', max: 300 }],
    ['max=0300', { kind: 'ceiling', max: 300 }],
    ['max=300 max=400', { kind: 'ceiling', max: 300 }],
    ['max=0', { kind: 'ceiling', max: null }],
    ['xmax=300', { kind: 'other', max: null }],
    ['9max=300', { kind: 'other', max: null }],
    ['émax=300', { kind: 'other', max: null }],
    ['fw_max=300', { kind: 'other', max: null }],
    ['MAX=300', { kind: 'other', max: null }],
    ['max=-5', { kind: 'other', max: null }],
    ['OK', { kind: 'ack', max: null }],
    ['OK 2', { kind: 'other', max: null }],
    ['ERR', { kind: 'error', max: null }],
    ['ERR bad line', { kind: 'other', max: null }],
    ['bridge readyness', { kind: 'ready', max: null }],
    ['bridge  ready', { kind: 'other', max: null }],
    ['temp 21°', { kind: 'other', max: null }],
  ];
  for (const [line, want] of cases) assert.deepEqual(readReply(line), want, line);
});
