// fen2pos against an independent chess library (chessops): positions of
// random games, as FEN lines, as EPD lines with a random legal best move in
// SAN, and as puzzle CSV rows of random moves in UCI; the records (and the
// --normalize lines) must hold the board, side, move token and SAN that
// chessops gives for the same input.
//
//   node oracle.mjs FEN2POS CHESSOPS_DIR COUNT SEED
import { spawnSync } from 'node:child_process';
import { pathToFileURL } from 'node:url';
const [fen2pos, dir, countText, seedText] = process.argv.slice(2);
const load = (name) => import(pathToFileURL(`${dir}/dist/esm/${name}.js`).href);
const { Chess } = await load('chess');
const { makeFen, makeBoardFen } = await load('fen');
const { makeSan } = await load('san');
const { makeSquare, squareFile } = await load('util');

// A small seeded generator (mulberry32): the same positions everywhere.
let seed = Number(seedText) >>> 0;
const random = (n) => {
  seed = (seed + 0x6d2b79f5) >>> 0;
  let t = seed;
  t = Math.imul(t ^ (t >>> 15), t | 1);
  t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
  return (((t ^ (t >>> 14)) >>> 0) / 4294967296) * n | 0;
};

const letter = { pawn: 'P', knight: 'N', bishop: 'B', rook: 'R', queen: 'Q', king: 'K' };

// The legal moves, castling as chessops has it (the king onto its rook).
const legalMoves = (pos) => {
  const moves = [];
  for (const [from, dests] of pos.allDests()) {
    for (const to of dests) {
      const piece = pos.board.get(from);
      const last = pos.turn === 'white' ? 7 : 0;
      if (piece.role === 'pawn' && (to >> 3) === last) {
        for (const promotion of ['queen', 'rook', 'bishop', 'knight']) moves.push({ from, to, promotion });
      } else {
        moves.push({ from, to });
      }
    }
  }
  return moves;
};
const isCastling = (pos, m) => {
  const piece = pos.board.get(m.from), target = pos.board.get(m.to);
  return piece.role === 'king' && target !== undefined && target.color === piece.color;
};
// The king's square after a move (castling: two files over).
const kingTo = (pos, m) =>
  isCastling(pos, m) ? (m.from & ~7) + (squareFile(m.to) > squareFile(m.from) ? 6 : 2) : m.to;
const uci = (pos, m) =>
  makeSquare(m.from) + makeSquare(kingTo(pos, m)) + (m.promotion ? letter[m.promotion].toLowerCase() : '');
// The record's token: piece, from, x and the piece taken, to, = promotion.
const token = (pos, m) => {
  const piece = pos.board.get(m.from);
  let t = letter[piece.role] + makeSquare(m.from);
  if (!isCastling(pos, m)) {
    const target = pos.board.get(m.to);
    if (target !== undefined) t += 'x' + letter[target.role];
    else if (piece.role === 'pawn' && squareFile(m.from) !== squareFile(m.to)) t += 'xP';
  }
  t += makeSquare(kingTo(pos, m));
  if (m.promotion) t += '=' + letter[m.promotion];
  return t;
};
// A random legal move; one of the rare kinds (castling, en passant,
// promotion) half the time where there is one, so that each is met often.
const isEnPassant = (pos, m) =>
  pos.board.get(m.from).role === 'pawn' && squareFile(m.from) !== squareFile(m.to) && pos.board.get(m.to) === undefined;
const pick = (pos, moves) => {
  const rare = moves.filter((m) => m.promotion || isCastling(pos, m) || isEnPassant(pos, m));
  if (rare.length > 0 && random(2) === 0) return rare[random(rare.length)];
  return moves[random(moves.length)];
};
const placement = (pos) => makeBoardFen(pos.board) + '/';
const side = (pos) => (pos.turn === 'white' ? 'w' : 'b');

const count = Number(countText);
const fens = [], fenRecords = [], normalized = [], epds = [], epdRecords = [], rows = [], rowRecords = [];
for (let i = 0; i < count; ++i) {
  // A random game of up to 100 plies, stopped where it ends.
  let pos = Chess.default();
  const plies = random(100);
  const history = [];
  for (let k = 0; k < plies; ++k) {
    const moves = legalMoves(pos);
    if (moves.length === 0) break;
    const m = pick(pos, moves);
    history.push({ before: pos.clone(), move: m });
    pos.play(m);
  }
  const fen = makeFen(pos.toSetup());
  fens.push(fen);
  fenRecords.push(`${placement(pos)} ${side(pos)} -0000`);
  normalized.push(fen);
  const moves = legalMoves(pos);
  if (moves.length > 0) {
    const m = pick(pos, moves);
    epds.push(`${fen.split(' ').slice(0, 4).join(' ')} bm ${makeSan(pos, m)}; id "e${i}";`);
    // The best move ends the comment, numbered as the line's first move (a
    // four-field EPD line's position is at move 1).
    const number = pos.turn === 'white' ? '1. ' : '1... ';
    epdRecords.push(`${placement(pos)} ${side(pos)} ${token(pos, m)} e${i}: ${number}${makeSan(pos, m)}`);
  }
  // A puzzle: the position before the game's last move, which is the
  // opponent's; a solution of up to four random moves after it.
  if (history.length > 0) {
    const { before, move } = history[history.length - 1];
    const line = [uci(before, move)];
    const start = before.clone();
    start.play(move);
    const solution = [];
    let p = start.clone();
    for (let k = 0; k < 1 + random(4); ++k) {
      const legal = legalMoves(p);
      if (legal.length === 0) break;
      const m = pick(p, legal);
      const number = p.turn === 'white' ? `${p.fullmoves}. ` : k === 0 ? `${p.fullmoves}... ` : '';
      solution.push({ text: number + makeSan(p, m), token: token(p, m) });
      line.push(uci(p, m));
      p.play(m);
    }
    if (solution.length > 0) {
      rows.push(`p${i},${makeFen(before.toSetup())},${line.join(' ')},${1000 + i},80,90,100,x,,`);
      rowRecords.push(
        `${placement(start)} ${side(start)} ${solution[0].token} puzzle p${i}, rating ${1000 + i}: ` +
          solution.map((s) => s.text).join(' '));
    }
  }
}

let faults = 0;
const check = (what, input, args, expected) => {
  const run = spawnSync(fen2pos, args, { input, maxBuffer: 1 << 28 });
  if (run.status !== 0 || run.stderr.length !== 0) {
    console.log(`${what}: exit status ${run.status}, ${run.stderr.toString().slice(0, 2000)}`);
    ++faults;
  }
  const got = run.stdout.toString().split('\n');
  got.pop();
  if (got.length !== expected.length) {
    console.log(`${what}: ${got.length} lines, expected ${expected.length}`);
    ++faults;
  }
  for (let k = 0; k < expected.length && k < got.length; ++k) {
    if (got[k] !== expected[k]) {
      if (++faults <= 20) console.log(`${what}, line ${k + 1}:\n  got      ${got[k]}\n  expected ${expected[k]}`);
    }
  }
  console.log(`${what}: ${expected.length} lines`);
};
check('FEN', fens.join('\n') + '\n', [], fenRecords);
check('FEN --normalize', fens.join('\n') + '\n', ['--normalize'], normalized);
check('EPD', epds.join('\n') + '\n', [], epdRecords);
check('CSV', 'PuzzleId,FEN,Moves,Rating,RatingDeviation,Popularity,NbPlays,Themes,GameUrl,OpeningTags\n' +
  rows.join('\n') + '\n', [], rowRecords);
process.exit(faults === 0 ? 0 : 1);
