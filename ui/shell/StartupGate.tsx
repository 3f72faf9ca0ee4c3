// Staged start-up in host mode: data, analysis and workspace run together; the routed view shows once all succeed.
// It lives in the layout, which stays mounted across navigation, so it opens once per page.
import { useCallback, useEffect, useState, type ReactNode } from 'react';
import { CircleCheck, LoaderCircle } from 'lucide-react';
import { engineErrorText } from '@/engine/engine-error-text';
import { useTranslate } from '@/i18n/language';
import type { Services } from '@/services/services';
import { FailureAlert } from './status';
import { Button } from './ui/button';
import { Card, CardContent, CardDescription, CardHeader, CardTitle } from './ui/card';
import { cn } from './ui/cn';

export type StageKey = 'data' | 'analysis' | 'workspace';

export const STARTUP_STAGES: readonly { key: StageKey; label: string }[] = [
  { key: 'data', label: 'Loading rice breeding data' },
  { key: 'analysis', label: 'Preparing local analysis' },
  { key: 'workspace', label: 'Opening your workspace' },
];

export interface StartupServices {
  loadData(): Promise<unknown>;
  startEngine(): Promise<unknown>;
  restartEngine(): Promise<unknown>;
  openWorkspace(): Promise<unknown>;
}

/** What each stage awaits, from the page's services. */
export function startupServicesOf({ reference, engine, candidates }: Services): StartupServices {
  // `async` turns a synchronous throw (a service that cannot even be reached) into a failed stage.
  return {
    loadData: async () => reference.getDatasetSummary(),
    startEngine: async () => engine.start(),
    restartEngine: async () => engine.restart(),
    openWorkspace: async () => candidates.list(),
  };
}

interface StartupGateProps {
  children: ReactNode;
  /** Decided once per page: without a host the gate is open from the start. */
  hostMode: boolean;
  services: StartupServices;
}

export function StartupGate({ children, hostMode, services }: StartupGateProps) {
  const [ready, setReady] = useState(!hostMode);
  const [completed, setCompleted] = useState<readonly StageKey[]>([]);
  const [failure, setFailure] = useState<string | undefined>(undefined);
  const [attempt, setAttempt] = useState(0);

  useEffect(() => {
    if (ready) return;
    let current = true;
    const stage = (key: StageKey, run: () => Promise<unknown>) =>
      run().then(() => {
        if (current) setCompleted((done) => [...done, key]);
      });
    const analysis = async () => {
      try {
        return await services.startEngine();
      } catch (error) {
        // After a failed start the engine client insists on an explicit restart.
        if (attempt === 0) throw error;
        return services.restartEngine();
      }
    };
    // All three are started before any is awaited; one failing does not cut the others short.
    void Promise.allSettled([
      stage('data', services.loadData),
      stage('analysis', analysis),
      stage('workspace', services.openWorkspace),
    ]).then((settled) => {
      if (!current) return;
      const failed = settled.find((outcome) => outcome.status === 'rejected');
      if (failed) {
        console.error('Tandura desktop startup', failed.reason);
        setFailure(engineErrorText(failed.reason));
        return;
      }
      setReady(true);
    });
    return () => {
      current = false;
    };
  }, [ready, attempt, services]);

  const tryAgain = useCallback(() => {
    setCompleted([]);
    setFailure(undefined);
    setAttempt((count) => count + 1);
  }, []);

  if (ready) return <>{children}</>;
  return <StartupCard completed={completed} failure={failure} onTryAgain={tryAgain} />;
}

function StartupCard({
  completed,
  failure,
  onTryAgain,
}: {
  completed: readonly StageKey[];
  failure: string | undefined;
  onTryAgain: () => void;
}) {
  const { t } = useTranslate();
  return (
    <div className="flex min-h-[calc(100vh-68px-3rem)] items-center justify-center">
      <Card className="w-full max-w-[28rem]" data-testid="startup-gate">
        <CardHeader>
          <CardTitle>
            <h2 className="text-base font-semibold">{t('Getting Tandura ready')}</h2>
          </CardTitle>
          <CardDescription>
            {t('Your data and analysis are loading locally. The first launch may take a little longer.')}
          </CardDescription>
        </CardHeader>
        <CardContent className="flex flex-col gap-4">
          <ul aria-live="polite" className="flex flex-col gap-2.5">
            {STARTUP_STAGES.map(({ key, label }) => {
              const done = completed.includes(key);
              return (
                <li key={key} data-stage={key} className="flex items-center gap-2.5 text-sm">
                  {done ? (
                    <CircleCheck aria-hidden className="size-4 shrink-0 text-primary" />
                  ) : (
                    <LoaderCircle
                      aria-hidden
                      className={cn('size-4 shrink-0 text-muted-foreground', !failure && 'animate-spin')}
                    />
                  )}
                  <span className="min-w-0 flex-1">{t(label)}</span>
                  {done && <span className="text-xs font-medium text-primary">{t('Ready')}</span>}
                </li>
              );
            })}
          </ul>
          {failure !== undefined && (
            <div className="flex flex-col items-start gap-3">
              <FailureAlert text={failure} />
              <Button variant="outline" onClick={onTryAgain}>
                {t('Try again')}
              </Button>
            </div>
          )}
        </CardContent>
      </Card>
    </div>
  );
}
