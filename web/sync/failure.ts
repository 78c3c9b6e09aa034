// Reading a failed service call without touching its request (headers carry the token).
import { isNotTheAnswer } from '../api/answers';

interface AnsweredFailure {
  response?: { status?: unknown; data?: unknown };
}

/** The HTTP status of the service's answer, or undefined when the call got none. */
export function failureStatus(error: unknown): number | undefined {
  if (typeof error !== 'object' || error === null) return undefined;
  const status = (error as AnsweredFailure).response?.status;
  return typeof status === 'number' ? status : undefined;
}

/** The answer's body as text, else its `error`, else its `message`, else "". */
export function failureMessageText(error: unknown): string {
  if (typeof error !== 'object' || error === null) return '';
  const body = (error as AnsweredFailure).response?.data;
  if (typeof body === 'string') return body;
  if (typeof body !== 'object' || body === null) return '';
  const { error: reason, message } = body as { error?: unknown; message?: unknown };
  if (typeof reason === 'string' && reason !== '') return reason;
  if (typeof message === 'string' && message !== '') return message;
  return '';
}

const MAX_LOGGED_TEXT = 300;

/** A one-line account that is safe for the console: status and the service's reason only. */
export function describeFailure(error: unknown): string {
  const status = failureStatus(error);
  if (status !== undefined) {
    const text = failureMessageText(error).slice(0, MAX_LOGGED_TEXT);
    return text ? `status ${status}: ${text}` : `status ${status}`;
  }
  if (typeof error !== 'object' || error === null) return String(error);
  // A call that got no answer: its message is generic, and the object holds the request.
  if ('isAxiosError' in error || 'response' in error || 'config' in error) return 'no answer from the service';
  const { message } = error as { message?: unknown };
  return typeof message === 'string' ? message : 'unknown failure';
}

/**
 * A call that got no answer at all (the network failed or it timed out, or what answered was
 * not the service's answer), as opposed to one the service refused: such a call may still
 * have reached the service.
 */
export function isNoAnswer(error: unknown): boolean {
  if (isNotTheAnswer(error)) return true;
  if (typeof error !== 'object' || error === null || failureStatus(error) !== undefined) return false;
  return 'isAxiosError' in error || 'request' in error || 'config' in error;
}
