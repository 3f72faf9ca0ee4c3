// HTTP requests written by hand, for what well-behaved clients never send.
import net from 'node:net';

/**
 * Sends `head` (request line and headers, without the blank line), then up to `bodyBytes` of body
 * (chunked when `chunked`), as fast as the host takes it, until the host answers (as an HTTP client stops
 * sending a body the server has refused). Resolves, once the host has closed the connection, with its
 * answer text and how much body went out.
 */
export function rawRequest(port, head, { bodyBytes = 0, chunked = false } = {}) {
  return new Promise((resolve) => {
    const socket = net.connect(port, '127.0.0.1');
    let answer = '';
    let sent = 0;
    let sending = true;
    const piece = Buffer.alloc(1 << 20, 'x');
    const framed = chunked
      ? Buffer.concat([Buffer.from(`${piece.length.toString(16)}\r\n`), piece, Buffer.from('\r\n')])
      : piece;
    const pump = () => {
      while (sending && sent < bodyBytes) {
        sent += piece.length;
        if (!socket.write(framed)) return socket.once('drain', pump);
      }
      if (sending && chunked && sent >= bodyBytes) socket.write('0\r\n\r\n');
    };
    socket.setEncoding('latin1');
    socket.on('data', (chunk) => {
      sending = false;
      answer += chunk;
    });
    socket.on('error', () => {});
    socket.on('close', () => {
      sending = false;
      resolve({ answer, sent, status: Number(/^HTTP\/1\.1 (\d{3})/.exec(answer)?.[1] ?? 0) });
    });
    socket.on('connect', () => {
      socket.write(`${head}\r\n\r\n`);
      pump();
    });
  });
}
