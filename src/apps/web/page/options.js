// The address options: read once from the address, looked up one way, and
// turned into the options of a run or back into the address of a moment.
// They are passed on as they are: the run checks them by the command line's
// rules and refuses a bad one in its words.

// [[key, value], ...] in the order given. A "+" stays a "+" (fountain+2.5 is
// a moment), unlike in a form's fields; a bad escape stays as it was written.
export function parseOptions(search) {
  const decode = (text) => {
    try {
      return decodeURIComponent(text);
    } catch {
      return text;
    }
  };
  return search.replace(/^\?/, '').split('&').filter(Boolean).map((part) => {
    const equals = part.indexOf('=');
    return equals < 0 ? [decode(part), ''] : [decode(part.slice(0, equals)), decode(part.slice(equals + 1))];
  });
}

// The first value given for `key`, or `otherwise`.
export function optionValue(options, key, otherwise = undefined) {
  const found = options.find(([k]) => k === key);
  return found ? found[1] : otherwise;
}

export const withoutOptions = (options, ...keys) => options.filter(([key]) => !keys.includes(key));

// At the native pace virtual time follows the host's clock: a seek goes to a
// scene's start only.
export const isNativePace = (options) => optionValue(options, 'pace') === 'native';

// The speed the address asks for, when the page's menu can take it, or null.
export function addressSpeed(options) {
  const speed = Number(optionValue(options, 'speed'));
  return speed >= 0.01 && speed <= 1000 ? speed : null;
}

// The options of a new run: the address's (less `t` and `from` when `start`
// is given, so that "play again" and a scene chosen at the end start where
// asked), a seed named by the page when the address gives none (`now`, in
// seconds: the demo would seed from the time of day, and a link to a moment
// must show the same moment again), and a speed chosen on the page, which
// outlives its run. `seed` is the page's own seed, or null.
export function runOptions(address, { start = null, now, speed = null }) {
  let options = start ? [...withoutOptions(address, 't', 'from'), ...start] : address;
  let seed = null;
  if (optionValue(options, 'seed') === undefined) {
    seed = String(Math.floor(now));
    options = [...options, ['seed', seed]];
  }
  if (speed !== null) options = [...withoutOptions(options, 'speed'), ['speed', String(speed)]];
  return { options, seed };
}

// The run's options as its command line takes them.
export const commandLine = (options) => options.map(([key, value]) => `${key}=${value}`);

// The address of refresh `refresh` of a run: the run's options (its pace, its
// speed), its seed when the page chose it, and `t` as the refresh itself
// (t=r8349), which reopens exactly that frame where a time rounded to the
// millisecond could land on the next; ":" and "+" left readable.
export function momentAddress(href, address, seed, refresh) {
  const options = withoutOptions(address, 't', 'from');
  if (seed && optionValue(options, 'seed') === undefined) options.push(['seed', seed]);
  options.push(['t', `r${refresh}`]);
  const encode = (text) => encodeURIComponent(text).replaceAll('%3A', ':').replaceAll('%2B', '+');
  const url = new URL(href);
  url.search = options.map(([key, value]) => `${encode(key)}=${encode(value)}`).join('&');
  return url.href;
}
